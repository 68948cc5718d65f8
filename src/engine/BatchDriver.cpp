#include "engine/BatchDriver.h"

#include "core/AppContext.h"
#include "engine/DecodeStage.h"
#include "engine/EncoderLauncher.h"
#include "engine/EngineHost.h"
#include "engine/FileMessages.h"
#include "engine/JobFormats.h"
#include "engine/LegacyHeaderRecord.h"
#include "engine/TemporaryFiles.h"
#include "engine/VqfCheck.h"
#include "platform/EncoderProcess.h"
#include "platform/LocaleText.h"
#include "platform/PathHelpers.h"
#include "platform/ProcessIdentity.h"
#include "queue/Mp3Probe.h"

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

bool isMp3(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLower() == QStringLiteral("mp3");
}

QString vqfFor(const QString& source)
{
    return PathHelpers::StripExtension(source) + QStringLiteral(".vqf");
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

const QString kNotCreated = QStringLiteral("The VQF file was not created...  Encoder error?  User cancelled?");
}

BatchDriver::BatchDriver(AppContext& context, EngineHost& host)
    : context_(context), host_(host), temporaries_(std::make_unique<TemporaryFiles>(context.log().folder())),
      decodeStage_(std::make_unique<DecodeStage>(context, host, tmrDecoding_)),
      launcher_(std::make_unique<EncoderLauncher>(context, host, tmrEncoding_))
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
    return vqfFor(host_.rowText(context_.batch.CurrentIndex));
}

// Two entries of a run that would write one VQF: the later one is refused
// when its turn comes, so nothing of the earlier one is overwritten.
void BatchDriver::reserveOutputs()
{
    firstWriter_.clear();
    secondWriters_.clear();
    for (int index = 1; !context_.batch.entries.entry(index).FileName.isEmpty(); ++index) {
        const QString vqf = vqfFor(context_.batch.entries.entry(index).FileName);
        if (firstWriter_.contains(vqf))
            secondWriters_.insert(index);
        else
            firstWriter_.insert(vqf, index);
    }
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
        reserveOutputs();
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
        context_.messages().AddMessage(FileMessages::about(file, QStringLiteral("Cannot find file to encode...")), true);
        return false;
    }
    if (resumeIndex < 0 && !startEntry(file))
        return false;
    if (isMp3(file)) {
        const QString wav = work_.job.file(file, QStringLiteral(".wav"));
        if (!decodeStage_->DecodeToWav(file, wav)) {
            endWork();
            return false;
        }
        entry.FileName = wav;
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

// The checks of a fresh entry and its private folder; false when it is
// passed over.
bool BatchDriver::startEntry(const QString& file)
{
    BatchState& batch = context_.batch;
    const ActivityLog& log = context_.log();
    work_ = Work();
    launcher_->forget();
    batch.ScriptPath.clear();
    batch.EncoderInput.clear();
    work_.source = file;
    work_.vqf = outputPath();
    if (secondWriters_.contains(batch.CurrentIndex)) {
        const QString first = context_.batch.entries.entry(firstWriter_.value(vqfFor(file))).FileName;
        failEntry(FileMessages::about(file, QStringLiteral("Not converted: ") + quotedPath(first)
                          + QStringLiteral(" of the same run is converted to ") + quotedPath(work_.vqf)),
            QStringLiteral("Another file of the run writes ") + quotedPath(work_.vqf));
        return false;
    }
    const double skip = context_.settings().getNumber(QStringLiteral("Settings"), QStringLiteral("SkipIfVQF"), 1);
    if (skip == 1 && QFileInfo::exists(work_.vqf)) {
        host_.setRowStatus(batch.CurrentIndex, QueueRow::Status::Grey);
        log.WriteLog(QStringLiteral("Skipping ") + quotedPath(file) + QStringLiteral(" .... VQF exists"));
        context_.messages().AddMessage(QStringLiteral("Skipping ") + quotedPath(host_.rowText(batch.CurrentIndex))
                + QStringLiteral(" since ") + QStringLiteral("a converted VQF already exists."),
            true);
        return false;
    }
    QString reason;
    if (!work_.job.make(context_.tempFolder, file, *temporaries_, &reason)) {
        failEntry(FileMessages::about(file, QStringLiteral("Cannot make a temporary folder: ") + reason),
            QStringLiteral("Cannot make a temporary folder for ") + quotedPath(file) + QStringLiteral(": ") + reason);
        return false;
    }
    if (isMp3(file))
        work_.sourceSeconds = Mp3Probe::read(file).durationMs / 1000.0;
    return true;
}

void BatchDriver::failEntry(const QString& message, const QString& logLine)
{
    context_.log().WriteLog(logLine);
    context_.messages().AddMessage(message, true);
    host_.setRowStatus(context_.batch.CurrentIndex, QueueRow::Status::Red);
}

void BatchDriver::buildJob()
{
    const ActivityLog& log = context_.log();
    BatchState& batch = context_.batch;
    reportLostTagCharacters();
    if (batch.UseEncoder == 1)
        log.WriteLog(QStringLiteral("Writing output script file"));
    else
        log.WriteLog(QStringLiteral("Removing WAV header for NTT encoder"));
    if (!prepareInput())
        return;
    QString reason;
    if (!work_.output.reserve(work_.vqf, work_.job, *temporaries_, &reason)) {
        failBeforeLaunch(QStringLiteral("Cannot write into ") + quotedPath(PathHelpers::FolderOf(work_.vqf))
            + QStringLiteral(": ") + reason);
        return;
    }
    if (batch.UseEncoder == 1) {
        if (!writeScript())
            return;
    } else {
        log.WriteLog(QStringLiteral("Setting up command string for NTT encoder"));
        buildNttCommand();
    }
    log.WriteLog(QStringLiteral("Command string: ") + batch.NttCommand);
    launch();
}

bool BatchDriver::prepareInput()
{
    BatchState& batch = context_.batch;
    const QString wav = batch.entries.entry(batch.CurrentIndex).FileName;
    const bool prepared = batch.UseEncoder == 1 ? work_.input.prepareSoundVq(wav, work_.job)
                                                : work_.input.prepareNtt(wav, batch.FromMp3, batch.ChannelCount, work_.job);
    if (!work_.input.logLine().isEmpty())
        context_.log().WriteLog(work_.input.logLine());
    if (!prepared) {
        failBeforeLaunch(work_.input.error());
        return false;
    }
    if (work_.sourceSeconds <= 0)
        work_.sourceSeconds = work_.input.sourceSeconds();
    if (batch.UseEncoder == 0)
        batch.EncoderInput = work_.input.path();
    return true;
}

bool BatchDriver::writeScript()
{
    BatchState& batch = context_.batch;
    const BatchEntry& entry = batch.entries.entry(batch.CurrentIndex);
    const bool wine = EncoderProcess::isWindowsExecutable(batch.SvqPath);
    const auto form = [wine](const QString& path) { return wine ? EncoderProcess::toWinePath(path) : path; };
    const QByteArray job = JobFormats::script(entry, form(work_.input.path()), form(work_.output.path()), jobSettings(context_));
    batch.ScriptPath = work_.job.path() + QStringLiteral("/VQEnc.scr");
    QFile script(batch.ScriptPath);
    // A fresh folder of the entry's own: no stale script can stand there.
    const bool written = script.open(QIODevice::WriteOnly | QIODevice::NewOnly) && script.write(job) == job.size()
        && script.flush();
    if (!written) {
        failBeforeLaunch(QStringLiteral("Cannot write the SoundVQ script ") + quotedPath(batch.ScriptPath)
            + QStringLiteral(": ") + script.errorString());
        return false;
    }
    return true;
}

void BatchDriver::buildNttCommand()
{
    BatchState& batch = context_.batch;
    // The program's folder first, then the user's own, which an installed
    // program leaves writable.
    const QString encoder = context_.paths().nttEncoderPath();
    const JobFormats::NttCommand command = JobFormats::nttCommand(encoder, batch.entries.entry(batch.CurrentIndex),
        work_.input.path(), work_.output.path(), jobSettings(context_));
    batch.NttCommand = command.line;
    batch.NttProgram = encoder;
    batch.NttArguments = command.arguments;
    batch.NttPathArguments = command.pathArguments;
}

void BatchDriver::launch()
{
    launcher_->LaunchEncoder();
    if (!launcher_->startedThisEntry())
        return;
    // Recorded at once, so that a start after a crash can end it.
    work_.encoder = ProcessIdentity::of(launcher_->EncoderTaskId());
    temporaries_->addProcess(work_.encoder);
}

// The entry ends as a failed one without an encoder; the encoding timer
// finishes it as soon as the event loop runs.
void BatchDriver::failBeforeLaunch(const QString& reason)
{
    context_.log().WriteLog(reason);
    work_.failure = reason;
    tmrEncoding_.start(0);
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
        endWork();
        batch.WorkPath.clear();
        batch.running = false;
        host_.RestoreUI();
        return;
    }
    const bool cut = decodeStage_->discardFailedDecode(work_.source);
    log.WriteLog(QStringLiteral("Done decoding WAV file"));
    if (cut || !QFileInfo::exists(batch.WorkPath)) {
        // One line about the MP3: the WAV it should have given was never
        // the user's.
        if (!cut) {
            log.WriteLog(QStringLiteral("WAV file not found!"));
            context_.messages().AddMessage(FileMessages::about(work_.source,
                QStringLiteral("Could not locate temp WAV file!!  Not enough temp space, maybe?")), true);
        }
        host_.setRowStatus(batch.CurrentIndex, QueueRow::Status::Red);
        batch.FromMp3 = false;
        endWork();
        EncodeNextFile(-1, qint16(batch.CurrentIndex + 1));
        return;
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
    removeReadme();
    tmrEncoding_.stop();
    cleanUpAfterEncoder();
    judge(rowText);
    endWork();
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

// What the encoder wrote goes with its temporary name; the VQF, old or
// absent, is never touched.
void BatchDriver::killEncoder()
{
    const ActivityLog& log = context_.log();
    log.WriteLog(QStringLiteral("Killing encoder process"));
    launcher_->terminate();
    log.WriteLog(QStringLiteral("Deleting partially-encoded VQF"));
    work_.output.discard();
}

// The NTT encoder leaves its readme beside the file it read, which is in
// the entry's own folder; a readme of the user's is never touched.
void BatchDriver::removeReadme()
{
    context_.log().WriteLog(QStringLiteral("Deleting NTT readme"));
    if (context_.batch.UseEncoder == 0 && !work_.job.path().isEmpty())
        QFile::remove(work_.job.path() + QStringLiteral("/readmetv.txt"));
}

void BatchDriver::cleanUpAfterEncoder()
{
    BatchState& batch = context_.batch;
    const ActivityLog& log = context_.log();
    if (!work_.encoder.isEmpty())
        temporaries_->removeProcess(work_.encoder);
    if (batch.UseEncoder == 1) {
        if (!batch.ScriptPath.isEmpty())
            PathHelpers::DeleteFileRetry(batch.ScriptPath);
    } else if (!work_.input.path().isEmpty()) {
        // The temporary WAV of an MP3 became the encoder's input itself.
        if (batch.FromMp3)
            batch.WorkPath = work_.input.path();
        else
            PathHelpers::DeleteFileRetry(work_.input.path());
    }
    if (!batch.FromMp3) {
        log.WriteLog(QStringLiteral("No temp wave file?"));
        return;
    }
    batch.FromMp3 = false;
    log.WriteLog(QStringLiteral("Deleting temp WAV file (") + quotedPath(batch.WorkPath) + QStringLiteral(")"));
    if (batch.WorkPath.isEmpty()) {
        log.WriteLog(QStringLiteral("No temp wave file?"));
        return;
    }
    const bool deleted = PathHelpers::DeleteFileRetry(batch.WorkPath);
    log.WriteLog(QStringLiteral("Delete ") + (deleted ? QStringLiteral("succeeded") : QStringLiteral("failed!")));
    batch.WorkPath.clear();
}

// Empty when the encoder's output is a whole VQF that now stands in place;
// the exit code proves nothing either way.
QString BatchDriver::verdictProblem()
{
    if (!work_.failure.isEmpty())
        return work_.failure;
    if (context_.cancelRequested || !launcher_->startedThisEntry())
        return QString();
    if (launcher_->endedBySignal())
        return QStringLiteral("The encoder of ") + quotedPath(PathHelpers::FileNameOf(work_.source))
            + QStringLiteral(" crashed");
    const QString problem = VqfCheck::problem(work_.output.path(), PathHelpers::FileNameOf(work_.vqf),
        PathHelpers::FileNameOf(work_.source), context_.batch.ChannelCount, work_.sourceSeconds);
    const int code = launcher_->exitCode();
    if (code != 0)
        context_.log().WriteLog(QStringLiteral("Encoder ended with exit code ") + QString::number(code)
            + (problem.isEmpty() ? QStringLiteral("; its VQF passed the check") : QStringLiteral("; ") + problem));
    QString reason;
    if (problem.isEmpty() && !work_.output.commit(&reason))
        return QStringLiteral("Cannot put the VQF in place of ") + quotedPath(work_.vqf) + QStringLiteral(": ") + reason;
    return problem;
}

void BatchDriver::judge(const QString& rowText)
{
    const ActivityLog& log = context_.log();
    const qint16 index = context_.batch.CurrentIndex;
    const QString problem = verdictProblem();
    const bool converted = problem.isEmpty() && work_.failure.isEmpty() && launcher_->startedThisEntry()
        && !context_.cancelRequested;
    if (converted) {
        log.WriteLog(QStringLiteral("Conversion successful!"));
        context_.messages().AddMessage(QStringLiteral("File ") + quotedPath(rowText) + QStringLiteral(" successfully converted to VQF"), true);
        host_.setRowStatus(index, QueueRow::Status::Green);
        return;
    }
    if (QFileInfo(work_.output.path()).size() > 0)
        log.WriteLog(QStringLiteral("Deleting partially-encoded VQF"));
    work_.output.discard();
    log.WriteLog(QStringLiteral("VQF file not found... conversion failed"));
    context_.messages().AddMessage(FileMessages::about(rowText, kNotCreated), true);
    if (!problem.isEmpty()) {
        log.WriteLog(problem);
        context_.messages().AddMessage(problem, true);
    }
    host_.setRowStatus(index, QueueRow::Status::Red);
}

// Everything the entry made goes; only a file that could not be removed
// stays on the record for the next start.
void BatchDriver::endWork()
{
    work_.output.discard();
    work_.job.remove();
    temporaries_->forgetRemoved();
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
    }
    endWork();
    context_.log().WriteLog(QStringLiteral("Run ended by closing Tolvane"));
    context_.batch.running = false;
}

void BatchDriver::recoverFromUncleanEnd()
{
    const ActivityLog& log = context_.log();
    const TemporaryFiles::Recovery recovery = temporaries_->recover();
    if (recovery.encodersEnded > 0)
        log.WriteLog(QStringLiteral("Ended the encoder that a run which ended uncleanly left running"));
    const LegacyHeaderRecord::Outcome header = LegacyHeaderRecord(log.folder()).recover();
    if (!header.restored.isEmpty())
        log.WriteLog(QStringLiteral("Restored the WAV header of ") + quotedPath(header.restored)
            + QStringLiteral(" after an unclean end"));
    if (!header.lost.isEmpty()) {
        const QString text = FileMessages::about(header.lost,
            QStringLiteral("An earlier version left this WAV with its header removed, and it could not be put back. ")
                + QStringLiteral("Look for a file of its name ending in \".raw\"."));
        log.WriteLog(text);
        context_.messages().AddMessage(text, true);
    }
    if (recovery.removed.isEmpty())
        return;
    QStringList removed;
    for (const QString& path : recovery.removed)
        removed << quotedPath(path);
    log.WriteLog(QStringLiteral("Removed the temporary files of a run that ended uncleanly: ") + removed.join(QStringLiteral(", ")));
}
