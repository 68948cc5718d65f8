#include "engine/BatchDriver.h"

#include "core/AppContext.h"
#include "engine/DecodeStage.h"
#include "engine/EncoderLauncher.h"
#include "engine/EngineHost.h"
#include "engine/JobFormats.h"
#include "engine/NttInput.h"
#include "engine/TemporaryFiles.h"
#include "engine/WavHeaderStrip.h"
#include "engine/Windows1252Aliases.h"
#include "platform/EncoderProcess.h"
#include "platform/LocaleText.h"
#include "platform/PathHelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {
constexpr int kTimerDesignMs = 2000;

QString quotedPath(const QString& path)
{
    return QStringLiteral("'") + path + QStringLiteral("'");
}

JobFormats::Settings jobSettings(AppContext& context)
{
    JobFormats::Settings settings;
    settings.channelCount = context.batch.ChannelCount;
    settings.channelBitrate = context.batch.ChannelBitrate;
    settings.highQuality = context.settings().getNumber(QStringLiteral("Settings"), QStringLiteral("QualMode"), 0) == 0;
    settings.fromMp3 = context.batch.FromMp3;
    return settings;
}
}

BatchDriver::BatchDriver(AppContext& context, EngineHost& host)
    : context_(context), host_(host), headerStrip_(std::make_unique<WavHeaderStrip>(context.log().folder())),
      temporaries_(std::make_unique<TemporaryFiles>(context.log().folder())),
      decodeStage_(std::make_unique<DecodeStage>(context, host, tmrDecoding_, *temporaries_)),
      launcher_(std::make_unique<EncoderLauncher>(context, host, tmrEncoding_)),
      nttInput_(std::make_unique<NttInput>(context, *headerStrip_, *temporaries_)),
      aliases_(std::make_unique<Windows1252Aliases>(context, *temporaries_))
{
    tmrEncoding_.setInterval(kTimerDesignMs);
    tmrDecoding_.setInterval(kTimerDesignMs);
    QObject::connect(&tmrEncoding_, &QTimer::timeout, [this] { tmrEncodingTick(); });
    QObject::connect(&tmrDecoding_, &QTimer::timeout, [this] { tmrDecodingTick(); });
    // The end of a decode or an encoder is acted on at once instead of at the
    // next poll; queued, so the tick never runs inside the decoder's or the
    // process's own signal.
    decodeStage_->setOnDone([this] { QTimer::singleShot(0, &tmrDecoding_, [this] { tmrDecodingTick(); }); });
    launcher_->setOnEnded([this] { QTimer::singleShot(0, &tmrEncoding_, [this] { tmrEncodingTick(); }); });
}

BatchDriver::~BatchDriver() = default;

QString BatchDriver::outputPath() const
{
    return PathHelpers::StripExtension(host_.rowText(context_.batch.CurrentIndex)) + QStringLiteral(".vqf");
}

void BatchDriver::EncodeNextFile(qint16 resumeIndex, qint16 nextIndex)
{
    BatchState& batch = context_.batch;
    if (nextIndex >= 0) {
        batch.CurrentIndex = nextIndex;
    } else if (resumeIndex >= 0) {
        batch.CurrentIndex = resumeIndex;
    } else {
        batch.WorkPath.clear();
        batch.CurrentIndex = 1;
        batch.UseEncoder = context_.useEncoder;
        batch.SvqPath = context_.svqPath;
    }
    batch.running = true;
    // Missing and skipped entries are passed over here, not by recursion.
    while (!prepareEntry(resumeIndex)) {
        resumeIndex = -1;
        ++batch.CurrentIndex;
    }
}

// False when the entry was passed over and the next one is due.
bool BatchDriver::prepareEntry(qint16 resumeIndex)
{
    BatchState& batch = context_.batch;
    const ActivityLog& log = context_.log();
    // A name recorded for a file that was never made must not stay on the
    // record: the user may make a file of that name later.
    temporaries_->forgetRemoved();
    BatchEntry& entry = batch.entries.entry(batch.CurrentIndex);
    const QString file = entry.FileName;
    if (file.isEmpty()) {
        log.WriteLog(QStringLiteral("Done encoding batch"));
        batch.running = false;
        host_.RestoreUI();
        return true;
    }
    log.WriteLog(QStringLiteral("Current file: ") + quotedPath(file));
    if (!QFileInfo(file).isFile()) {
        log.WriteLog(QStringLiteral("File ") + quotedPath(file) + QStringLiteral(" does not exist"));
        context_.messages().AddMessage(QStringLiteral("Cannot find file to encode..."), true);
        return false;
    }
    const double skip = context_.settings().getNumber(QStringLiteral("Settings"), QStringLiteral("SkipIfVQF"), 1);
    if (skip == 1 && QFileInfo::exists(outputPath())) {
        host_.setRowStatus(batch.CurrentIndex, QueueRow::Status::Grey);
        log.WriteLog(QStringLiteral("Skipping ") + quotedPath(file) + QStringLiteral(" .... VQF exists"));
        context_.messages().AddMessage(QStringLiteral("Skipping ") + quotedPath(host_.rowText(batch.CurrentIndex))
                + QStringLiteral(" since ") + QStringLiteral("a converted VQF already exists."),
            true);
        return false;
    }
    if (file.mid(file.lastIndexOf(QLatin1Char('.')) + 1).toLower() == QStringLiteral("mp3")) {
        entry.FileName = decodeStage_->DecodeToWav(file);
        batch.FromMp3 = true;
        return true;
    }
    if (entry.Comment.isEmpty())
        entry.Comment = QStringLiteral("Encoded on ") + LocaleText::ShortDate();
    if (entry.Copyright.isEmpty())
        entry.Copyright = QStringLiteral("-");
    if (resumeIndex < 0)
        batch.FromMp3 = false;
    buildJob();
    return true;
}

void BatchDriver::buildJob()
{
    const ActivityLog& log = context_.log();
    BatchState& batch = context_.batch;
    batch.ScriptPath = EncoderLauncher::scriptPath(context_.tempFolder);
    QFile::remove(batch.ScriptPath);
    reportLostTagCharacters();
    if (batch.UseEncoder == 1) {
        log.WriteLog(QStringLiteral("Writing output script file"));
        writeScript();
    } else {
        log.WriteLog(QStringLiteral("Removing WAV header for NTT encoder"));
        batch.WorkPath = nttInput_->prepare(batch.entries.entry(batch.CurrentIndex).FileName);
        log.WriteLog(QStringLiteral("Setting up command string for NTT encoder"));
        buildNttCommand();
    }
    log.WriteLog(QStringLiteral("Command string: ") + batch.NttCommand);
    outputBefore_ = FileStamp::of(outputPath());
    launcher_->LaunchEncoder();
}

void BatchDriver::writeScript()
{
    const BatchEntry& entry = context_.batch.entries.entry(context_.batch.CurrentIndex);
    const bool wine = EncoderProcess::isWindowsExecutable(context_.batch.SvqPath);
    const auto form = [wine](const QString& path) { return wine ? EncoderProcess::toWinePath(path) : path; };
    const QByteArray job = JobFormats::script(entry, form(aliases_->input(entry.FileName)),
        form(aliases_->output(outputPath())), jobSettings(context_));
    QFile script(context_.batch.ScriptPath);
    if (script.open(QIODevice::WriteOnly | QIODevice::Append)) {
        temporaries_->add(context_.batch.ScriptPath);
        script.write(job);
    }
}

void BatchDriver::buildNttCommand()
{
    BatchState& batch = context_.batch;
    const QString encoder = context_.paths().programFolder() + QStringLiteral("/VQenc.exe");
    batch.EncoderInput = aliases_->input(batch.WorkPath);
    const JobFormats::NttCommand command = JobFormats::nttCommand(encoder, batch.entries.entry(batch.CurrentIndex),
        batch.EncoderInput, aliases_->output(outputPath()), jobSettings(context_));
    batch.NttCommand = command.line;
    batch.NttProgram = encoder;
    batch.NttArguments = command.arguments;
    batch.NttPathArguments = command.pathArguments;
}

// A tick whose timer was already stopped comes too late: its work is done.
void BatchDriver::tmrDecodingTick()
{
    if (!tmrDecoding_.isActive())
        return;
    BatchState& batch = context_.batch;
    if (!decodeStage_->decoderIdle() && batch.DecodingInProgress && !context_.cancelRequested)
        return;
    decodeStage_->closeDecoder();
    batch.DecodingInProgress = false;
    host_.unloadStatusWindow();
    tmrDecoding_.stop();
    QCoreApplication::processEvents();
    // Closing Tolvane meanwhile has ended the run and rotated the log.
    if (!batch.running)
        return;
    const ActivityLog& log = context_.log();
    if (context_.cancelRequested) {
        log.WriteLog(QStringLiteral("User cancelled file decode.... kicking back to UI"));
        decodeStage_->abort();
        temporaries_->forgetRemoved();
        batch.WorkPath.clear();
        batch.running = false;
        host_.RestoreUI();
        return;
    }
    const bool cut = decodeStage_->discardFailedDecode();
    log.WriteLog(QStringLiteral("Done decoding WAV file"));
    // A cut WAV that could not be removed is never encoded.
    if (cut && QFileInfo::exists(batch.WorkPath)) {
        host_.setRowStatus(batch.CurrentIndex, QueueRow::Status::Red);
        EncodeNextFile(-1, qint16(batch.CurrentIndex + 1));
        return;
    }
    if (!QFileInfo::exists(batch.WorkPath)) {
        log.WriteLog(QStringLiteral("WAV file not found!"));
        context_.messages().AddMessage(QStringLiteral("Could not locate temp WAV file!!  Not enough temp space, maybe?"), true);
        host_.setRowStatus(batch.CurrentIndex, QueueRow::Status::Red);
    }
    EncodeNextFile(batch.CurrentIndex, -1);
}

void BatchDriver::tmrEncodingTick()
{
    if (!tmrEncoding_.isActive())
        return;
    if (launcher_->isRunning() && !context_.cancelRequested) {
        launcher_->keepEncoderWindows();
        if (context_.batch.UseEncoder == 1)
            launcher_->showProgress();
        return;
    }
    finishEntry();
}

void BatchDriver::finishEntry()
{
    BatchState& batch = context_.batch;
    const ActivityLog& log = context_.log();
    const QString rowText = host_.rowText(batch.CurrentIndex);
    if (context_.cancelRequested) {
        log.WriteLog(QStringLiteral("Killed encoding of ") + quotedPath(rowText));
        context_.messages().AddMessage(QStringLiteral("Cancelling encoding of ") + quotedPath(rowText), true);
        killEncoder();
    }
    removeReadmes(rowText);
    tmrEncoding_.stop();
    cleanUpAfterEncoder();
    removeScript();
    judge(rowText);
    temporaries_->forgetRemoved();
    host_.repaintNow();
    QCoreApplication::processEvents();
    if (!batch.running)
        return;
    if (context_.cancelRequested) {
        batch.running = false;
        host_.RestoreUI();
        return;
    }
    host_.NavigateTo(QStringLiteral("/tolvane/convertsuccessful.php3?file=")
        + QString::fromLatin1(QUrl::toPercentEncoding(rowText)) + QStringLiteral("&enc=")
        + QString::number(batch.UseEncoder));
    EncodeNextFile(-1, qint16(batch.CurrentIndex + 1));
}

// A VQF the encoder never wrote to (it never started, had not begun, or
// wrote under another name) is not its own, so it stays.
void BatchDriver::killEncoder()
{
    const ActivityLog& log = context_.log();
    log.WriteLog(QStringLiteral("Killing encoder process"));
    launcher_->terminate();
    log.WriteLog(QStringLiteral("Deleting partially-encoded VQF"));
    if (launcher_->startedThisEntry() && encoderWroteOutput())
        PathHelpers::DeleteFileRetry(outputPath());
}

// The NTT encoder leaves its readme beside the file it read, which is not
// the source's folder when that file is a temporary one or an alias.
void BatchDriver::removeReadmes(const QString& rowText)
{
    context_.log().WriteLog(QStringLiteral("Deleting NTT readme"));
    const QString besideSource = PathHelpers::FolderOf(rowText) + QStringLiteral("/readmetv.txt");
    PathHelpers::DeleteFileRetry(besideSource);
    const BatchState& batch = context_.batch;
    if (batch.UseEncoder == 0 && !batch.EncoderInput.isEmpty()) {
        const QString besideInput = PathHelpers::FolderOf(batch.EncoderInput) + QStringLiteral("/readmetv.txt");
        if (besideInput != besideSource)
            PathHelpers::DeleteFileRetry(besideInput);
    }
}

void BatchDriver::removeScript()
{
    if (context_.batch.UseEncoder == 1)
        PathHelpers::DeleteFileRetry(context_.batch.ScriptPath);
}

void BatchDriver::cleanUpAfterEncoder()
{
    BatchState& batch = context_.batch;
    const ActivityLog& log = context_.log();
    // What a crashed or failing encoder wrote never replaces an older VQF.
    aliases_->finish(!context_.cancelRequested && !launcher_->encoderFailed());
    if (batch.UseEncoder == 0) {
        log.WriteLog(QStringLiteral("Restoring WAV header"));
        batch.WorkPath = nttInput_->release(batch.WorkPath);
    }
    if (!batch.FromMp3) {
        log.WriteLog(QStringLiteral("No temp wave file?"));
        return;
    }
    batch.FromMp3 = false;
    // A failed strip or restore leaves no work path; the temporary file is
    // still ours to remove, under whichever of its names it has.
    if (batch.WorkPath.isEmpty()) {
        const QString temporary = batch.entries.entry(batch.CurrentIndex).FileName;
        for (const QString& candidate : {temporary, WavHeaderStrip::rawPathFor(temporary)}) {
            if (QFileInfo(candidate).isFile())
                batch.WorkPath = candidate;
        }
    }
    log.WriteLog(QStringLiteral("Deleting temp WAV file (") + quotedPath(batch.WorkPath) + QStringLiteral(")"));
    if (batch.WorkPath.isEmpty()) {
        log.WriteLog(QStringLiteral("No temp wave file?"));
        return;
    }
    const bool deleted = PathHelpers::DeleteFileRetry(batch.WorkPath);
    log.WriteLog(QStringLiteral("Delete ") + (deleted ? QStringLiteral("succeeded") : QStringLiteral("failed!")));
    batch.WorkPath.clear();
}

void BatchDriver::judge(const QString& rowText)
{
    const ActivityLog& log = context_.log();
    const qint16 index = context_.batch.CurrentIndex;
    const bool wrote = encoderWroteOutput();
    if (wrote && !launcher_->encoderFailed() && !context_.cancelRequested) {
        log.WriteLog(QStringLiteral("Conversion successful!"));
        context_.messages().AddMessage(QStringLiteral("File ") + quotedPath(rowText) + QStringLiteral(" successfully converted to VQF"), true);
        host_.setRowStatus(index, QueueRow::Status::Green);
    } else {
        // What a crashed or failing encoder wrote is no VQF; a file that it
        // never touched (last week's VQF) stays as it was.
        if (wrote && QFileInfo::exists(outputPath())) {
            log.WriteLog(QStringLiteral("Deleting partially-encoded VQF"));
            PathHelpers::DeleteFileRetry(outputPath());
        }
        log.WriteLog(QStringLiteral("VQF file not found... conversion failed"));
        context_.messages().AddMessage(QStringLiteral("The VQF file was not created...  Encoder error?  User cancelled?"), true);
        host_.setRowStatus(index, QueueRow::Status::Red);
    }
}

void BatchDriver::reportLostTagCharacters()
{
    const qint16 index = context_.batch.CurrentIndex;
    if (!JobFormats::tagsFitWindows1252(context_.batch.entries.entry(index)))
        context_.messages().AddMessage(JobFormats::lostTagCharactersMessage(host_.rowText(index)), true);
}

void BatchDriver::abortForShutdown()
{
    if (!context_.batch.running)
        return;
    context_.cancelRequested = true;
    if (tmrDecoding_.isActive()) {
        tmrDecoding_.stop();
        decodeStage_->abort();
    }
    if (tmrEncoding_.isActive()) {
        tmrEncoding_.stop();
        killEncoder();
        cleanUpAfterEncoder();
        removeScript();
    }
    temporaries_->forgetRemoved();
    context_.log().WriteLog(QStringLiteral("Run ended by closing Tolvane"));
    context_.batch.running = false;
}

// Only a file this entry's encoder wrote counts: an older VQF left in place
// by an encoder that failed is not this run's output.
bool BatchDriver::encoderWroteOutput() const
{
    const FileStamp now = FileStamp::of(outputPath());
    return now.exists() && now != outputBefore_;
}

void BatchDriver::recoverFromUncleanEnd()
{
    const QString restored = headerStrip_->recoverPending();
    if (!restored.isEmpty())
        context_.log().WriteLog(QStringLiteral("Restored the WAV header of ") + quotedPath(restored)
            + QStringLiteral(" after an unclean end"));
    QStringList removed = temporaries_->removeLeftovers();
    if (removed.isEmpty())
        return;
    for (QString& path : removed)
        path = quotedPath(path);
    context_.log().WriteLog(QStringLiteral("Removed the temporary files of a run that ended uncleanly: ")
        + removed.join(QStringLiteral(", ")));
}
