#include "engine/FileConversion.h"

#include "core/AppContext.h"
#include "engine/DecodeStage.h"
#include "engine/EncoderLauncher.h"
#include "engine/EngineHost.h"
#include "engine/FileMessages.h"
#include "engine/JobFormats.h"
#include "engine/TemporaryFiles.h"
#include "engine/VqfCheck.h"
#include "platform/LocaleText.h"
#include "platform/PathHelpers.h"
#include "platform/ProcessIdentity.h"
#include "platform/WavFormat.h"
#include "queue/Mp3Probe.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {
constexpr int kTimerDesignMs = 2000;
// The SoundVQ encoder's title and the NTT encoder's output, read twice a second.
constexpr int kProgressMs = 500;
// Of an MP3's way, its decode.
constexpr int kDecodeShare = 20;
const QString kNotCreated = QStringLiteral("The VQF file was not created...  Encoder error?  User cancelled?");

QString quotedPath(const QString& path)
{
    return QStringLiteral("'") + path + QStringLiteral("'");
}

bool isMp3(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLower() == QStringLiteral("mp3");
}
}

FileConversion::FileConversion(AppContext& context, EngineHost& host, const RunOptions& options,
    std::shared_ptr<const EncoderBackend> backend, bool& cancelled, int index, QString duplicateOf)
    : context_(context), host_(host), options_(options), temporaries_(context.log().folder()), cancelled_(cancelled),
      duplicateOf_(std::move(duplicateOf)),
      messages_(host, options.concurrentFiles == 1),
      decodeStage_(std::make_unique<DecodeStage>(context, host, messages_, tmrDecoding_, job_, options.channelCount,
          options.concurrentFiles == 1)),
      backend_(std::move(backend)),
      launcher_(std::make_unique<EncoderLauncher>(context, host, messages_, tmrEncoding_, job_, options, *backend_,
          cancelled))
{
    job_.index = index;
    tmrEncoding_.setInterval(kTimerDesignMs);
    tmrDecoding_.setInterval(kTimerDesignMs);
    connect(&tmrEncoding_, &QTimer::timeout, this, &FileConversion::tmrEncodingTick);
    connect(&tmrDecoding_, &QTimer::timeout, this, &FileConversion::tmrDecodingTick);
    tmrProgress_.setInterval(kProgressMs);
    connect(&tmrProgress_, &QTimer::timeout, this, &FileConversion::readProgress);
    connect(&inputWatcher_, &QFutureWatcher<bool>::finished, this,
        [this] { continueWithInput(inputWatcher_.result()); });
    connect(&checkWatcher_, &QFutureWatcher<Check>::finished, this,
        [this] { conclude(checkedProblem(checkWatcher_.result())); });
    // The end of a decode or an encoder is acted on at once instead of at the
    // next poll; queued, so the tick never runs inside the decoder's or the
    // process's own signal.
    decodeStage_->setOnDone([this] { QTimer::singleShot(0, &tmrDecoding_, [this] { tmrDecodingTick(); }); });
    launcher_->setOnEnded([this] { QTimer::singleShot(0, &tmrEncoding_, [this] { tmrEncodingTick(); }); });
}

// The copy or conversion writes into the entry's folder, and the check
// reads there: they end first.
FileConversion::~FileConversion()
{
    inputWatcher_.waitForFinished();
    checkWatcher_.waitForFinished();
}

BatchEntry& FileConversion::entry()
{
    return context_.batch.entries.entry(job_.index);
}

bool FileConversion::start()
{
    const ActivityLog& log = context_.log();
    const QString file = entry().FileName;
    log.WriteLog(QStringLiteral("Current file: ") + quotedPath(file));
    if (!QFileInfo(file).isFile()) {
        log.WriteLog(QStringLiteral("File ") + quotedPath(file) + QStringLiteral(" does not exist"));
        messages_.add(FileMessages::about(file, QStringLiteral("Cannot find file to encode...")));
        return false;
    }
    if (passedOver(file))
        return false;
    tmrProgress_.start();
    if (isMp3(file))
        return startDecode(file);
    if (const std::optional<WavFormat> format = WavFormat::read(file))
        sourceSeconds_ = format->seconds();
    job_.FromMp3 = false;
    continueWithWav();
    return true;
}

// The checks of a fresh entry and its private folder; true when it is
// passed over.
bool FileConversion::passedOver(const QString& file)
{
    const ActivityLog& log = context_.log();
    source_ = file;
    vqf_ = PathHelpers::StripExtension(source_) + QStringLiteral(".vqf");
    if (!duplicateOf_.isEmpty()) {
        failEntry(FileMessages::about(file, QStringLiteral("Not converted: ") + quotedPath(duplicateOf_)
                          + QStringLiteral(" of the same run is converted to ") + quotedPath(vqf_)),
            QStringLiteral("Another file of the run writes ") + quotedPath(vqf_));
        return true;
    }
    if (options_.skipExisting && QFileInfo::exists(vqf_)) {
        host_.setRowStatus(job_.index, QueueRow::Status::Grey);
        log.WriteLog(QStringLiteral("Skipping ") + quotedPath(file) + QStringLiteral(" .... VQF exists"));
        messages_.add(QStringLiteral("Skipping ") + quotedPath(source_)
            + QStringLiteral(" since ") + QStringLiteral("a converted VQF already exists."));
        return true;
    }
    QString reason;
    if (!folder_.make(options_.tempFolder, file, temporaries_, &reason)) {
        failEntry(FileMessages::about(file, QStringLiteral("Cannot make a temporary folder: ") + reason),
            QStringLiteral("Cannot make a temporary folder for ") + quotedPath(file) + QStringLiteral(": ") + reason);
        return true;
    }
    return false;
}

bool FileConversion::startDecode(const QString& file)
{
    sourceSeconds_ = Mp3Probe::read(file).durationMs / 1000.0;
    const QString wav = folder_.file(file, QStringLiteral(".wav"));
    if (!decodeStage_->DecodeToWav(file, wav)) {
        endWork();
        return false;
    }
    job_.FromMp3 = true;
    return true;
}

void FileConversion::failEntry(const QString& message, const QString& logLine)
{
    context_.log().WriteLog(logLine);
    messages_.add(message);
    host_.setRowStatus(job_.index, QueueRow::Status::Red);
}

void FileConversion::continueWithWav()
{
    BatchEntry& wav = entry();
    if (wav.Comment.isEmpty())
        wav.Comment = QStringLiteral("Encoded on ") + LocaleText::ShortDate();
    if (wav.Copyright.isEmpty())
        wav.Copyright = QStringLiteral("-");
    buildJob();
}

void FileConversion::buildJob()
{
    const ActivityLog& log = context_.log();
    if (backend_->tagsInWindows1252() && !JobFormats::tagsFitWindows1252(entry()))
        messages_.add(JobFormats::lostTagCharactersMessage(source_));
    log.WriteLog(backend_->preparingLine());
    prepareInput();
}

void FileConversion::prepareInput()
{
    // The entry keeps the source's path; a decoded MP3's WAV is the job's.
    const QString wav = job_.FromMp3 ? job_.WorkPath : source_;
    const bool fromMp3 = job_.FromMp3;
    inputWatcher_.setFuture(QtConcurrent::run(
        [this, wav, fromMp3] { return backend_->prepareInput(input_, wav, fromMp3, folder_); }));
}

void FileConversion::continueWithInput(bool prepared)
{
    const ActivityLog& log = context_.log();
    if (!input_.logLine().isEmpty())
        log.WriteLog(input_.logLine());
    if (!prepared) {
        failBeforeLaunch(input_.error());
        return;
    }
    // The VQF is judged against the audio the encoder is given; the MP3's
    // headers only estimated it for the progress.
    sourceSeconds_ = input_.sourceSeconds();
    // A cancel meanwhile ends the entry before its encoder starts.
    if (cancelled_) {
        tmrEncoding_.start(0);
        return;
    }
    QString reason;
    if (!output_.reserve(vqf_, folder_, temporaries_, &reason)) {
        failBeforeLaunch(QStringLiteral("Cannot write into ") + quotedPath(PathHelpers::FolderOf(vqf_))
            + QStringLiteral(": ") + reason);
        return;
    }
    const std::optional<QString> refused = backend_->describe(backendJob(), log, context_.batch.NttCommand);
    if (refused) {
        failBeforeLaunch(*refused);
        return;
    }
    log.WriteLog(QStringLiteral("Command string: ") + context_.batch.NttCommand);
    launch();
}

EncoderBackend::Job FileConversion::backendJob()
{
    return {entry(), job_, folder_, input_, output_.path()};
}

void FileConversion::launch()
{
    launcher_->LaunchEncoder();
    if (!launcher_->startedThisEntry())
        return;
    // Recorded at once, so that a start after a crash can end it.
    encoder_ = ProcessIdentity::of(launcher_->EncoderTaskId());
    temporaries_.addProcess(encoder_);
}

// The entry ends as a failed one without an encoder; the encoding timer
// finishes it as soon as the event loop runs.
void FileConversion::failBeforeLaunch(const QString& reason)
{
    context_.log().WriteLog(reason);
    failure_ = reason;
    tmrEncoding_.start(0);
}

// A tick whose timer was already stopped comes too late: its work is done.
void FileConversion::tmrDecodingTick()
{
    if (!tmrDecoding_.isActive())
        return;
    if (!decodeStage_->decoderIdle() && job_.DecodingInProgress && !cancelled_)
        return;
    decodeStage_->closeDecoder();
    if (options_.concurrentFiles == 1)
        host_.unloadStatusWindow();
    tmrDecoding_.stop();
    const ActivityLog& log = context_.log();
    if (cancelled_) {
        log.WriteLog(QStringLiteral("User cancelled file decode.... kicking back to UI"));
        decodeStage_->abort();
        endWork();
        job_.WorkPath.clear();
        emit finished();
        return;
    }
    const bool cut = decodeStage_->discardFailedDecode(source_);
    log.WriteLog(QStringLiteral("Done decoding WAV file"));
    if (cut || !QFileInfo::exists(job_.WorkPath)) {
        // One line about the MP3: the WAV it should have given was never
        // the user's.
        if (!cut) {
            log.WriteLog(QStringLiteral("WAV file not found!"));
            messages_.add(FileMessages::about(source_,
                QStringLiteral("Could not locate temp WAV file!!  Not enough temp space, maybe?")));
        }
        host_.setRowStatus(job_.index, QueueRow::Status::Red);
        job_.FromMp3 = false;
        endWork();
        emit finished();
        return;
    }
    log.WriteLog(QStringLiteral("Current file: ") + quotedPath(job_.WorkPath));
    continueWithWav();
}

void FileConversion::tmrEncodingTick()
{
    if (!tmrEncoding_.isActive())
        return;
    if (launcher_->isRunning() && !cancelled_) {
        launcher_->keepEncoderWindows();
        if (backend_->showsPercent())
            launcher_->showProgress();
        return;
    }
    finishEntry();
}

void FileConversion::finishEntry()
{
    reachedEncoder_ = true;
    stopped_ = cancelled_;
    const ActivityLog& log = context_.log();
    if (stopped_) {
        log.WriteLog(QStringLiteral("Killed encoding of ") + quotedPath(source_));
        messages_.add(QStringLiteral("Cancelling encoding of ") + quotedPath(source_));
        killEncoder();
    }
    context_.log().WriteLog(QStringLiteral("Deleting NTT readme"));
    tmrEncoding_.stop();
    cleanUpAfterEncoder();
    if (!outputToCheck()) {
        conclude(uncheckedProblem());
        return;
    }
    const QString output = output_.path();
    const QString vqfName = PathHelpers::FileNameOf(vqf_);
    const QString sourceName = PathHelpers::FileNameOf(source_);
    const int channels = options_.channelCount;
    const double seconds = sourceSeconds_;
    checkWatcher_.setFuture(QtConcurrent::run([output, vqfName, sourceName, channels, seconds] {
        Check check;
        check.problem = VqfCheck::problem(output, vqfName, sourceName, channels, seconds, &check.decoderSaid);
        return check;
    }));
}

void FileConversion::conclude(const QString& problem)
{
    judge(problem);
    endWork();
    host_.repaintNow();
    emit finished();
}

// What the encoder wrote goes with its temporary name; the VQF, old or
// absent, is never touched.
void FileConversion::killEncoder()
{
    const ActivityLog& log = context_.log();
    log.WriteLog(QStringLiteral("Killing encoder process"));
    launcher_->terminate();
    log.WriteLog(QStringLiteral("Deleting partially-encoded VQF"));
    output_.discard();
}

void FileConversion::cleanUpAfterEncoder()
{
    const ActivityLog& log = context_.log();
    if (!encoder_.isEmpty())
        temporaries_.removeProcess(encoder_);
    backend_->cleanUp(backendJob());
    if (!job_.FromMp3) {
        log.WriteLog(QStringLiteral("No temp wave file?"));
        return;
    }
    job_.FromMp3 = false;
    log.WriteLog(QStringLiteral("Deleting temp WAV file (") + quotedPath(job_.WorkPath) + QStringLiteral(")"));
    if (job_.WorkPath.isEmpty()) {
        log.WriteLog(QStringLiteral("No temp wave file?"));
        return;
    }
    const bool deleted = PathHelpers::DeleteFileRetry(job_.WorkPath);
    log.WriteLog(QStringLiteral("Delete ") + (deleted ? QStringLiteral("succeeded") : QStringLiteral("failed!")));
    job_.WorkPath.clear();
}

// An encoder that ran and ended by itself left output to read back.
bool FileConversion::outputToCheck() const
{
    return failure_.isEmpty() && !stopped_ && launcher_->startedThisEntry() && !launcher_->endedBySignal();
}

QString FileConversion::uncheckedProblem() const
{
    if (!failure_.isEmpty())
        return failure_;
    if (stopped_ || !launcher_->startedThisEntry())
        return QString();
    return QStringLiteral("The encoder of ") + quotedPath(PathHelpers::FileNameOf(source_)) + QStringLiteral(" crashed");
}

// Empty when the encoder's output is a whole VQF that now stands in place;
// the exit code proves nothing either way. A cancel that comes while the
// check runs no longer concerns this entry: its encoder is done.
QString FileConversion::checkedProblem(const Check& check)
{
    const QString& problem = check.problem;
    if (!check.decoderSaid.isEmpty())
        context_.log().WriteLog(QStringLiteral("Decoder said: ") + check.decoderSaid);
    const QString said = launcher_->encoderSaid();
    if (!said.isEmpty())
        context_.log().WriteLog(QStringLiteral("Encoder said: ") + said);
    const int code = launcher_->exitCode();
    if (code != 0)
        context_.log().WriteLog(QStringLiteral("Encoder ended with exit code ") + QString::number(code)
            + (problem.isEmpty() ? QStringLiteral("; its VQF passed the check") : QStringLiteral("; ") + problem));
    QString reason;
    if (problem.isEmpty() && !output_.commit(&reason))
        return QStringLiteral("Cannot put the VQF in place of ") + quotedPath(vqf_) + QStringLiteral(": ") + reason;
    return problem;
}

void FileConversion::judge(const QString& problem)
{
    const ActivityLog& log = context_.log();
    converted_ = problem.isEmpty() && failure_.isEmpty() && launcher_->startedThisEntry() && !stopped_;
    if (converted_) {
        log.WriteLog(QStringLiteral("Conversion successful!"));
        messages_.add(QStringLiteral("File ") + quotedPath(source_) + QStringLiteral(" successfully converted to VQF"));
        host_.setRowStatus(job_.index, QueueRow::Status::Green);
        return;
    }
    if (QFileInfo(output_.path()).size() > 0)
        log.WriteLog(QStringLiteral("Deleting partially-encoded VQF"));
    output_.discard();
    log.WriteLog(QStringLiteral("VQF file not found... conversion failed"));
    messages_.add(FileMessages::about(source_, kNotCreated));
    if (!problem.isEmpty()) {
        log.WriteLog(problem);
        messages_.add(problem);
    }
    // An encoder that says why it failed names the file and the cause.
    if (!stopped_ && !launcher_->encoderSaid().isEmpty())
        messages_.add(launcher_->encoderSaid());
    host_.setRowStatus(job_.index, QueueRow::Status::Red);
}

int FileConversion::percent() const
{
    if (!isMp3(source_))
        return encodePercent_;
    if (job_.DecodingInProgress || tmrDecoding_.isActive())
        return decodeStage_->percent() * kDecodeShare / 100;
    return kDecodeShare + encodePercent_ * (100 - kDecodeShare) / 100;
}

void FileConversion::readProgress()
{
    if (launcher_->isRunning())
        encodePercent_ = backend_->showsPercent()
            ? launcher_->showProgress()
            : backend_->percentFromOutput(QFileInfo(output_.path()).size(), sourceSeconds_);
    const bool wrote = launcher_->startedThisEntry() && (!launcher_->isRunning() || QFileInfo(output_.path()).size() > 0);
    if (wrote && !working_) {
        working_ = true;
        emit encoderWorking();
    }
    emit progressed();
}


// Everything the entry made goes; only a file that could not be removed
// stays on the record for the next start.
void FileConversion::endWork()
{
    tmrProgress_.stop();
    output_.discard();
    folder_.remove();
    temporaries_.forgetRemoved();
}

void FileConversion::abortForShutdown()
{
    // A copy or a check in hand ends, and nothing follows it.
    inputWatcher_.disconnect(this);
    inputWatcher_.waitForFinished();
    checkWatcher_.disconnect(this);
    checkWatcher_.waitForFinished();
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
}
