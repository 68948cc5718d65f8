#include "engine/BatchDriver.h"

#include "engine/DecodeStage.h"
#include "engine/EncoderLauncher.h"
#include "engine/JobFormats.h"
#include "engine/NttInput.h"
#include "engine/WavHeaderStrip.h"
#include "engine/Windows1252Aliases.h"
#include "platform/EncoderProcess.h"
#include "platform/LocaleText.h"
#include "platform/PathHelpers.h"
#include "shell/AppContext.h"
#include "shell/MainWindow.h"
#include "web/WebPanel.h"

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

BatchDriver::BatchDriver(AppContext& context, MainWindow& window)
    : context_(context), window_(window), headerStrip_(std::make_unique<WavHeaderStrip>(context.log().folder())),
      decodeStage_(std::make_unique<DecodeStage>(context, window, tmrDecoding_)),
      launcher_(std::make_unique<EncoderLauncher>(context, window, tmrEncoding_)),
      nttInput_(std::make_unique<NttInput>(context, *headerStrip_)),
      aliases_(std::make_unique<Windows1252Aliases>(context))
{
    tmrEncoding_.setInterval(kTimerDesignMs);
    tmrDecoding_.setInterval(kTimerDesignMs);
    QObject::connect(&tmrEncoding_, &QTimer::timeout, [this] { tmrEncodingTick(); });
    QObject::connect(&tmrDecoding_, &QTimer::timeout, [this] { tmrDecodingTick(); });
}

BatchDriver::~BatchDriver() = default;

QString BatchDriver::outputPath() const
{
    return PathHelpers::StripExtension(window_.rowText(context_.batch.CurrentIndex)) + QStringLiteral(".vqf");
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
    BatchEntry& entry = batch.entries.entry(batch.CurrentIndex);
    const QString file = entry.FileName;
    if (file.isEmpty()) {
        log.WriteLog(QStringLiteral("Done encoding batch"));
        batch.running = false;
        window_.RestoreUI();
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
        window_.setRowStatus(batch.CurrentIndex, QueueRow::Status::Grey);
        log.WriteLog(QStringLiteral("Skipping ") + quotedPath(file) + QStringLiteral(" .... VQF exists"));
        context_.messages().AddMessage(QStringLiteral("Skipping ") + quotedPath(window_.rowText(batch.CurrentIndex))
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
    const QString script = EncoderLauncher::scriptPath(context_.tempFolder);
    QFile::remove(script);
    reportLostTagCharacters();
    if (context_.useEncoder == 1) {
        log.WriteLog(QStringLiteral("Writing output script file"));
        writeScript();
    } else {
        log.WriteLog(QStringLiteral("Removing WAV header for NTT encoder"));
        context_.batch.WorkPath = nttInput_->prepare(context_.batch.entries.entry(context_.batch.CurrentIndex).FileName);
        log.WriteLog(QStringLiteral("Setting up command string for NTT encoder"));
        buildNttCommand();
    }
    log.WriteLog(QStringLiteral("Command string: ") + context_.batch.NttCommand);
    launcher_->LaunchEncoder();
}

void BatchDriver::writeScript()
{
    const BatchEntry& entry = context_.batch.entries.entry(context_.batch.CurrentIndex);
    const bool wine = EncoderProcess::isWindowsExecutable(context_.svqPath);
    const auto form = [wine](const QString& path) { return wine ? EncoderProcess::toWinePath(path) : path; };
    QFile script(EncoderLauncher::scriptPath(context_.tempFolder));
    if (script.open(QIODevice::WriteOnly | QIODevice::Append))
        script.write(JobFormats::script(entry, form(aliases_->input(entry.FileName)), form(aliases_->output(outputPath())),
            jobSettings(context_)));
}

void BatchDriver::buildNttCommand()
{
    BatchState& batch = context_.batch;
    const QString encoder = context_.paths().programFolder() + QStringLiteral("/VQenc.exe");
    const JobFormats::NttCommand command = JobFormats::nttCommand(encoder, batch.entries.entry(batch.CurrentIndex),
        aliases_->input(batch.WorkPath), aliases_->output(outputPath()), jobSettings(context_));
    batch.NttCommand = command.line;
    batch.NttProgram = encoder;
    batch.NttArguments = command.arguments;
    batch.NttPathArguments = command.pathArguments;
}

void BatchDriver::tmrDecodingTick()
{
    BatchState& batch = context_.batch;
    if (!decodeStage_->decoderIdle() && batch.DecodingInProgress && !context_.cancelRequested)
        return;
    decodeStage_->closeDecoder();
    batch.DecodingInProgress = false;
    window_.unloadStatusWindow();
    tmrDecoding_.stop();
    QCoreApplication::processEvents();
    const ActivityLog& log = context_.log();
    if (context_.cancelRequested) {
        log.WriteLog(QStringLiteral("User cancelled file decode.... kicking back to UI"));
        decodeStage_->abort();
        batch.WorkPath.clear();
        batch.running = false;
        window_.RestoreUI();
        return;
    }
    log.WriteLog(QStringLiteral("Done decoding WAV file"));
    if (!QFileInfo::exists(batch.WorkPath)) {
        log.WriteLog(QStringLiteral("WAV file not found!"));
        context_.messages().AddMessage(QStringLiteral("Could not locate temp WAV file!!  Not enough temp space, maybe?"), true);
        window_.setRowStatus(batch.CurrentIndex, QueueRow::Status::Red);
    }
    EncodeNextFile(batch.CurrentIndex, -1);
}

void BatchDriver::tmrEncodingTick()
{
    if (launcher_->isRunning() && !context_.cancelRequested) {
        if (context_.useEncoder == 1)
            launcher_->showProgress();
        return;
    }
    finishEntry();
}

void BatchDriver::finishEntry()
{
    BatchState& batch = context_.batch;
    const ActivityLog& log = context_.log();
    const QString rowText = window_.rowText(batch.CurrentIndex);
    if (context_.cancelRequested) {
        log.WriteLog(QStringLiteral("Killed encoding of ") + quotedPath(rowText));
        context_.messages().AddMessage(QStringLiteral("Cancelling encoding of ") + quotedPath(rowText), true);
        killEncoder();
    }
    log.WriteLog(QStringLiteral("Deleting NTT readme"));
    PathHelpers::DeleteFileRetry(PathHelpers::FolderOf(rowText) + QStringLiteral("/readmetv.txt"));
    tmrEncoding_.stop();
    cleanUpAfterEncoder();
    judge(rowText);
    window_.repaint();
    QCoreApplication::processEvents();
    if (context_.cancelRequested) {
        batch.running = false;
        window_.RestoreUI();
        return;
    }
    window_.webPanel()->NavigateTo(QStringLiteral("/tolvane/convertsuccessful.php3?file=")
        + QString::fromLatin1(QUrl::toPercentEncoding(rowText)) + QStringLiteral("&enc=")
        + QString::number(context_.useEncoder));
    EncodeNextFile(-1, qint16(batch.CurrentIndex + 1));
}

// A VQF that stood there before an encoder that never started is not the
// encoder's, so it stays.
void BatchDriver::killEncoder()
{
    const ActivityLog& log = context_.log();
    log.WriteLog(QStringLiteral("Killing encoder process"));
    launcher_->terminate();
    log.WriteLog(QStringLiteral("Deleting partially-encoded VQF"));
    if (launcher_->startedThisEntry())
        PathHelpers::DeleteFileRetry(outputPath());
}

void BatchDriver::cleanUpAfterEncoder()
{
    BatchState& batch = context_.batch;
    const ActivityLog& log = context_.log();
    aliases_->finish(!context_.cancelRequested);
    if (context_.useEncoder == 0) {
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
    if (QFileInfo::exists(outputPath()) && !context_.cancelRequested) {
        log.WriteLog(QStringLiteral("Conversion successful!"));
        context_.messages().AddMessage(QStringLiteral("File ") + quotedPath(rowText) + QStringLiteral(" successfully converted to VQF"), true);
        window_.setRowStatus(index, QueueRow::Status::Green);
    } else {
        log.WriteLog(QStringLiteral("VQF file not found... conversion failed"));
        context_.messages().AddMessage(QStringLiteral("The VQF file was not created...  Encoder error?  User cancelled?"), true);
        window_.setRowStatus(index, QueueRow::Status::Red);
    }
}

void BatchDriver::reportLostTagCharacters()
{
    const qint16 index = context_.batch.CurrentIndex;
    if (!JobFormats::tagsFitWindows1252(context_.batch.entries.entry(index)))
        context_.messages().AddMessage(JobFormats::lostTagCharactersMessage(window_.rowText(index)), true);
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
    }
    context_.log().WriteLog(QStringLiteral("Run ended by closing Tolvane"));
    context_.batch.running = false;
}

void BatchDriver::recoverStrippedWav()
{
    const QString restored = headerStrip_->recoverPending();
    if (!restored.isEmpty())
        context_.log().WriteLog(QStringLiteral("Restored the WAV header of ") + quotedPath(restored)
            + QStringLiteral(" after an unclean end"));
}
