/*
 * Drives one run entry from start to outcome. start checks the source and its VQF, makes the
 * private folder, and either starts an MP3 decode or goes straight to preparing the input. The
 * backend prepares the input on the thread pool; the output name is then reserved, the backend
 * builds the command and EncoderLauncher starts it. When the encoder ends, is cancelled or never
 * starts, afterEncoder cleans up and either concludes at once or checks the output on the pool,
 * and a passing output is committed over the VQF. Each ending short of shutdown goes through
 * endWork and finish. step_ guards stop late callbacks from acting twice.
 */
#include "engine/FileConversion.h"

#include "core/AppContext.h"
#include "engine/DecodeStage.h"
#include "engine/EncoderLauncher.h"
#include "engine/EngineHost.h"
#include "engine/FileMessages.h"
#include "engine/JobFormats.h"
#include "engine/VqfCheck.h"
#include "platform/LocaleText.h"
#include "platform/PathHelpers.h"
#include "platform/ProcessIdentity.h"
#include "platform/WavFormat.h"
#include "queue/Mp3Probe.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// The encoder's windows are kept as chosen every 5 seconds; its title or
// output, which tell its progress, are read twice a second.
constexpr int kWindowsMs = 5000;
// The progress timer runs from start until endWork, through decoding too, so percent() includes
// the decode share.
constexpr int kProgressMs = 500;
// Of an MP3's way, its decode.
constexpr int kDecodeShare = 20;
// Added for every file that ends without a VQF, cancelled ones included.
const QString kNotCreated = QStringLiteral("The VQF file was not created...  Encoder error?  User cancelled?");

// Compares, case-insensitively, what follows the last dot, so "song.MP3" counts; with no dot,
// lastIndexOf gives -1 and the whole path is compared.
bool isMp3(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLower() == QStringLiteral("mp3");
}
}

// Boxes are shown only when one file converts at a time. The decoder and launcher share this
// entry's messages and the backend, which backend_ keeps alive.
FileConversion::FileConversion(AppContext& context, EngineHost& host, const RunOptions& options,
    std::shared_ptr<const EncoderBackend> backend, BatchEntry entry, int index, QString duplicateOf, QObject* parent)
    : QObject(parent), context_(context), host_(host), options_(options), entry_(std::move(entry)), index_(index),
      duplicateOf_(std::move(duplicateOf)), temporaries_(context.log().folder()), windowTimer_(this),
      progressTimer_(this),
      messages_(host, options.concurrentFiles == 1), backend_(std::move(backend)),
      decodeStage_(std::make_unique<DecodeStage>(context.log(), host, messages_, options.channelCount,
          options.concurrentFiles == 1)),
      launcher_(std::make_unique<EncoderLauncher>(context.log(), host, messages_, options, *backend_)),
      inputWatcher_(this), checkWatcher_(this)
{
    windowTimer_.setInterval(kWindowsMs);
    connect(&windowTimer_, &QTimer::timeout, this, &FileConversion::keepEncoderWindows);
    progressTimer_.setInterval(kProgressMs);
    connect(&progressTimer_, &QTimer::timeout, this, &FileConversion::readProgress);
    // Both watchers report back on this object's thread, after the pool job has returned.
    connect(&inputWatcher_, &QFutureWatcher<bool>::finished, this,
        [this] { onInputPrepared(inputWatcher_.result()); });
    connect(&checkWatcher_, &QFutureWatcher<Check>::finished, this, [this] { onChecked(checkWatcher_.result()); });
    // Queued: the file never ends inside the decoder's or the process's own
    // signal.
    decodeStage_->setOnDone([this] { QMetaObject::invokeMethod(this, &FileConversion::onDecoded, Qt::QueuedConnection); });
    // Queued like the decoder's callback; onEncoderEnded's step_ check then drops an end that
    // arrives after a cancel already ended the file.
    launcher_->setOnEnded(
        [this] { QMetaObject::invokeMethod(this, &FileConversion::onEncoderEnded, Qt::QueuedConnection); });
}

// The copy or conversion writes into the file's folder, and the check
// reads there: they end first.
FileConversion::~FileConversion()
{
    // Blocks destruction until background jobs finish; the input job captures this and writes into
    // members.
    inputWatcher_.waitForFinished();
    checkWatcher_.waitForFinished();
}

void FileConversion::enter(ConversionStep step)
{
    // step_ is what onDecoded, onEncoderEnded, cancel and percent test, so it is set before the
    // host hears of the step.
    step_ = step;
    host_.fileStep(index_, step);
}

bool FileConversion::start()
{
    const ActivityLog& log = context_.log();
    log.writeLog(QStringLiteral("Current file: ") + FileMessages::quoted(entry_.path));
    // Ends before underway_ is set, so finish records the outcome but emits no finished; the
    // caller learns of it from the false return.
    if (!QFileInfo(entry_.path).isFile()) {
        outcome_.sourceMissing = true;
        messages_.add(FileMessages::about(entry_.path, QStringLiteral("Cannot find file to encode...")));
        return endAt(FileOutcome::Kind::Skipped,
            QStringLiteral("File ") + FileMessages::quoted(entry_.path) + QStringLiteral(" does not exist"));
    }
    // passedOver has already ended the file when it returns true.
    if (passedOver())
        return false;
    progressTimer_.start();
    // A failed decode start has already finished the file as Failed.
    if (isMp3(entry_.path) && !startDecode())
        return false;
    // For a WAV the header gives the first estimate of its length; an unreadable header leaves
    // sourceSeconds_ unchanged.
    if (!fromMp3_) {
        if (const std::optional<WavFormat> format = WavFormat::read(entry_.path))
            sourceSeconds_ = format->seconds();
        prepareInput();
    }
    // From here on the file ends by itself, and says so.
    underway_ = true;
    return true;
}

// Ends a file that never began its work, once it has said why; false, for
// start.
bool FileConversion::endAt(FileOutcome::Kind kind, const QString& logLine)
{
    // Returns false so start can return it directly; passedOver negates it to say the file is
    // over.
    context_.log().writeLog(logLine);
    endWork();
    finish(kind);
    return false;
}

// The checks of a fresh file and its private folder; true when it is
// over.
bool FileConversion::passedOver()
{
    const QString& source = entry_.path;
    // Built from the source's path without its extension, plus ".vqf".
    vqf_ = PathHelpers::stripExtension(source) + QStringLiteral(".vqf");
    // duplicateOf_ names an earlier entry of the run that writes the same VQF; this one fails
    // without touching it.
    if (!duplicateOf_.isEmpty()) {
        messages_.add(FileMessages::about(source, QStringLiteral("Not converted: ") + FileMessages::quoted(duplicateOf_)
            + QStringLiteral(" of the same run is converted to ") + FileMessages::quoted(vqf_)));
        return !endAt(FileOutcome::Kind::Failed, QStringLiteral("Another file of the run writes ") + FileMessages::quoted(vqf_));
    }
    // Only a verdict line, so a skipped file leaves no details.
    if (options_.skipExisting && QFileInfo::exists(vqf_)) {
        messages_.addVerdict(QStringLiteral("Skipping ") + FileMessages::quoted(source) + QStringLiteral(" since ")
            + QStringLiteral("a converted VQF already exists."));
        return !endAt(FileOutcome::Kind::Skipped,
            QStringLiteral("Skipping ") + FileMessages::quoted(source) + QStringLiteral(" .... VQF exists"));
    }
    QString reason;
    // The file's private folder under the run's temporary folder; failure ends the file as Failed
    // with the system's reason.
    if (!folder_.make(options_.tempFolder, source, temporaries_, &reason)) {
        messages_.add(FileMessages::about(source, QStringLiteral("Cannot make a temporary folder: ") + reason));
        return !endAt(FileOutcome::Kind::Failed,
            QStringLiteral("Cannot make a temporary folder for ") + FileMessages::quoted(source) + QStringLiteral(": ")
                + reason);
    }
    return false;
}

bool FileConversion::startDecode()
{
    // The MP3's headers give milliseconds, for example 185000 gives 185.0 seconds; onInputPrepared
    // later replaces this with the prepared input's length.
    sourceSeconds_ = Mp3Probe::read(entry_.path).durationMs / 1000.0;
    decodedWav_ = folder_.file(entry_.path, QStringLiteral(".wav"));
    // A decode that cannot start ends the file here; underway_ is still false, so no finished
    // signal follows.
    if (!decodeStage_->start(entry_.path, decodedWav_)) {
        endWork();
        finish(FileOutcome::Kind::Failed);
        return false;
    }
    // Set only once the decode has started, and read by prepareInput, cleanUpAfterEncoder and
    // backendJob.
    fromMp3_ = true;
    enter(ConversionStep::Decoding);
    return true;
}

void FileConversion::onDecoded()
{
    // A done callback that arrives after cancelDecode or a shutdown has moved step_ on is ignored.
    if (step_ != ConversionStep::Decoding)
        return;
    decodeStage_->close();
    if (options_.concurrentFiles == 1)
        host_.statusOver();
    const ActivityLog& log = context_.log();
    const bool cut = decodeStage_->discardFailedDecode(entry_.path);
    log.writeLog(QStringLiteral("Done decoding WAV file"));
    if (cut || !QFileInfo::exists(decodedWav_)) {
        // One line about the MP3: the WAV it should have given was never
        // the user's.
        if (!cut) {
            log.writeLog(QStringLiteral("WAV file not found!"));
            messages_.add(FileMessages::about(entry_.path,
                QStringLiteral("Could not locate temp WAV file!!  Not enough temp space, maybe?")));
        }
        endWork();
        finish(FileOutcome::Kind::Failed);
        return;
    }
    log.writeLog(QStringLiteral("Current file: ") + FileMessages::quoted(decodedWav_));
    prepareInput();
}

void FileConversion::prepareInput()
{
    enter(ConversionStep::Preparing);
    // Blank tags get defaults before the backend builds the command from the entry.
    if (entry_.comment.isEmpty())
        entry_.comment = QStringLiteral("Encoded on ") + LocaleText::shortDate();
    if (entry_.copyright.isEmpty())
        entry_.copyright = QStringLiteral("-");
    // Warns only for backends that write tags as Windows-1252, and only when a tag has a character
    // outside it.
    if (backend_->tagsInWindows1252() && !JobFormats::tagsFitWindows1252(entry_))
        messages_.add(JobFormats::lostTagCharactersMessage(entry_.path));
    context_.log().writeLog(backend_->preparingLine());
    // The entry keeps the source's path; a decoded MP3's WAV is the file's.
    const QString wav = fromMp3_ ? decodedWav_ : entry_.path;
    // Runs on the thread pool and fills input_ and folder_; onInputPrepared reads them only once
    // the watcher has finished.
    inputWatcher_.setFuture(QtConcurrent::run(
        [this, wav, fromMp3 = fromMp3_] { return backend_->prepareInput(input_, wav, fromMp3, folder_); }));
}

void FileConversion::onInputPrepared(bool prepared)
{
    const ActivityLog& log = context_.log();
    if (!input_.logLine().isEmpty())
        log.writeLog(input_.logLine());
    if (!prepared) {
        failBeforeLaunch(input_.error());
        return;
    }
    // The VQF is judged against the audio the encoder is given; the MP3's
    // headers only estimated it for the progress.
    sourceSeconds_ = input_.sourceSeconds();
    // A cancel during Preparing only sets cancelled_; it takes effect here, where afterEncoder
    // sees stopped_ and judge ends the file as Cancelled without launching.
    if (cancelled_) {
        afterEncoder();
        return;
    }
    QString reason;
    // A failure to reserve goes through failBeforeLaunch, whose failure_ makes judge fail the file
    // without any check.
    if (!output_.reserve(vqf_, folder_, temporaries_, &reason)) {
        failBeforeLaunch(QStringLiteral("Cannot write into ") + FileMessages::quoted(PathHelpers::folderOf(vqf_))
            + QStringLiteral(": ") + reason);
        return;
    }
    // Either the command or the backend's reason for refusing the job.
    const std::variant<EncoderBackend::Command, QString> command = backend_->command(backendJob(), log);
    if (const QString* refused = std::get_if<QString>(&command)) {
        failBeforeLaunch(*refused);
        return;
    }
    launch(std::get<EncoderBackend::Command>(command));
}

EncoderBackend::Job FileConversion::backendJob() const
{
    return {entry_, fromMp3_, folder_, input_, output_.path()};
}

void FileConversion::launch(const EncoderBackend::Command& command)
{
    context_.log().writeLog(QStringLiteral("Command string: ") + command.line);
    enter(ConversionStep::Encoding);
    // Started before the launch; if the launch fails, afterEncoder stops it again.
    windowTimer_.start();
    if (!launcher_->launch(command, entry_.path)) {
        // It ends as a cancelled file would, and so does the run.
        cancelled_ = true;
        missingEncoder_ = true;
        emit encoderMissing();
        // Queued while step_ is Encoding, so afterEncoder runs. missingEncoder_ makes judge return
        // Failed, not Cancelled, and clears outcome_.reachedEncoder.
        QMetaObject::invokeMethod(this, &FileConversion::onEncoderEnded, Qt::QueuedConnection);
        return;
    }
    // Recorded at once, so that a start after a crash can end it.
    encoder_ = ProcessIdentity::of(launcher_->processId());
    // Only a launched encoder is recorded; cleanUpAfterEncoder removes the record once it has
    // ended or been killed.
    temporaries_.addProcess(encoder_);
}

// The file ends as a failed one without an encoder.
void FileConversion::failBeforeLaunch(const QString& reason)
{
    context_.log().writeLog(reason);
    // A non-empty failure_ makes outputToCheck false and becomes uncheckedProblem's answer.
    failure_ = reason;
    afterEncoder();
}

void FileConversion::cancel()
{
    if (cancelled_)
        return;
    cancelled_ = true;
    // During Preparing the flag is picked up by onInputPrepared. In Checking or Committing nothing
    // reads it, so the file ends as its check decides.
    if (step_ == ConversionStep::Decoding)
        cancelDecode();
    else if (step_ == ConversionStep::Encoding)
        onEncoderEnded();
}

void FileConversion::cancelDecode()
{
    decodeStage_->close();
    if (options_.concurrentFiles == 1)
        host_.statusOver();
    context_.log().writeLog(QStringLiteral("User cancelled file decode.... kicking back to UI"));
    // The status window is closed and the decode aborted before endWork removes the folder it
    // writes into.
    decodeStage_->abort();
    endWork();
    finish(FileOutcome::Kind::Cancelled);
}

void FileConversion::keepEncoderWindows()
{
    // launcher_->keepEncoderWindows needs a running process.
    if (launcher_->isRunning())
        launcher_->keepEncoderWindows();
}

void FileConversion::onEncoderEnded()
{
    // Drops a second end, for example the process's queued end after a cancel has already
    // concluded the file.
    if (step_ != ConversionStep::Encoding)
        return;
    afterEncoder();
}

void FileConversion::afterEncoder()
{
    // An encoder that could not be found was never reached: no maker's page
    // follows a run it ended.
    outcome_.reachedEncoder = !missingEncoder_;
    // stopped_ keeps cancelled_ as it stands now; a cancel after this point changes nothing in the
    // outcome.
    stopped_ = cancelled_;
    windowTimer_.stop();
    const ActivityLog& log = context_.log();
    if (stopped_) {
        log.writeLog(QStringLiteral("Killed encoding of ") + FileMessages::quoted(entry_.path));
        messages_.add(QStringLiteral("Cancelling encoding of ") + FileMessages::quoted(entry_.path));
        stopEncoder();
    }
    log.writeLog(QStringLiteral("Deleting NTT readme"));
    cleanUpAfterEncoder();
    // Without a check the file ends at once. The problem is failure_, a crash text, or empty for a
    // cancelled or never-started encoder.
    if (!outputToCheck()) {
        conclude(uncheckedProblem());
        return;
    }
    enter(ConversionStep::Checking);
    const QString output = output_.path();
    const QString vqfName = PathHelpers::fileNameOf(vqf_);
    const QString sourceName = PathHelpers::fileNameOf(entry_.path);
    const int channels = options_.channelCount;
    const double seconds = sourceSeconds_;
    // Everything is captured by value and no member is touched, so the check runs on the pool
    // while this object stays free.
    checkWatcher_.setFuture(QtConcurrent::run([output, vqfName, sourceName, channels, seconds] {
        Check check;
        check.problem = VqfCheck::problem(output, vqfName, sourceName, channels, seconds, &check.decoderSaid);
        return check;
    }));
}

// What the encoder wrote goes with its temporary name; the VQF, old or
// absent, is never touched.
void FileConversion::stopEncoder()
{
    const ActivityLog& log = context_.log();
    log.writeLog(QStringLiteral("Killing encoder process"));
    launcher_->terminate();
    log.writeLog(QStringLiteral("Deleting partially-encoded VQF"));
    output_.discard();
}

void FileConversion::cleanUpAfterEncoder()
{
    const ActivityLog& log = context_.log();
    // encoder_ is set only after a successful launch.
    if (!encoder_.isEmpty())
        temporaries_.removeProcess(encoder_);
    backend_->cleanUp(backendJob());
    // wavRemoved_ makes a second call only log; a source that was not an MP3 has no decoded WAV.
    if (!fromMp3_ || wavRemoved_) {
        log.writeLog(QStringLiteral("No temp wave file?"));
        return;
    }
    wavRemoved_ = true;
    // The NTT encoder's input may have been made of the decoded WAV itself.
    const QString wav = QFileInfo::exists(decodedWav_) ? decodedWav_ : input_.path();
    log.writeLog(QStringLiteral("Deleting temp WAV file (") + FileMessages::quoted(wav) + QStringLiteral(")"));
    // Both the decoded WAV and the prepared input path are empty, so there is nothing to delete.
    if (wav.isEmpty()) {
        log.writeLog(QStringLiteral("No temp wave file?"));
        return;
    }
    const bool deleted = PathHelpers::deleteFileRetry(wav);
    log.writeLog(QStringLiteral("Delete ") + (deleted ? QStringLiteral("succeeded") : QStringLiteral("failed!")));
}

// An encoder that ran and ended by itself left output to read back.
bool FileConversion::outputToCheck() const
{
    // All four are needed: no earlier failure, no cancel, a started encoder, and an end by itself
    // rather than by a signal.
    return failure_.isEmpty() && !stopped_ && launcher_->started() && !launcher_->endedBySignal();
}

QString FileConversion::uncheckedProblem() const
{
    if (!failure_.isEmpty())
        return failure_;
    // Empty for a cancel or a launch that never happened; judge still fails these, because
    // started() is false or stopped_ is true.
    if (stopped_ || !launcher_->started())
        return QString();
    return QStringLiteral("The encoder of ") + FileMessages::quoted(PathHelpers::fileNameOf(entry_.path))
        + QStringLiteral(" crashed");
}

// The exit code proves nothing either way: the VQF is judged by the check.
void FileConversion::onChecked(const Check& check)
{
    const ActivityLog& log = context_.log();
    QString problem = check.problem;
    if (!check.decoderSaid.isEmpty())
        log.writeLog(QStringLiteral("Decoder said: ") + check.decoderSaid);
    const QString said = launcher_->encoderSaid();
    if (!said.isEmpty())
        log.writeLog(QStringLiteral("Encoder said: ") + said);
    const int code = launcher_->exitCode();
    // A non-zero code is only logged; for example code 1 with a passing VQF still goes on to
    // commit.
    if (code != 0)
        log.writeLog(QStringLiteral("Encoder ended with exit code ") + QString::number(code)
            + (problem.isEmpty() ? QStringLiteral("; its VQF passed the check") : QStringLiteral("; ") + problem));
    if (problem.isEmpty()) {
        enter(ConversionStep::Committing);
        QString reason;
        // A failed commit becomes the problem, so judge discards the output and fails the file.
        if (!output_.commit(&reason))
            problem = QStringLiteral("Cannot put the VQF in place of ") + FileMessages::quoted(vqf_)
                + QStringLiteral(": ") + reason;
    }
    conclude(problem);
}

void FileConversion::conclude(const QString& problem)
{
    const FileOutcome::Kind kind = judge(problem);
    endWork();
    finish(kind);
}

FileOutcome::Kind FileConversion::judge(const QString& problem)
{
    const ActivityLog& log = context_.log();
    // An empty problem alone is not enough: a cancelled file concludes with an empty problem too.
    if (problem.isEmpty() && failure_.isEmpty() && launcher_->started() && !stopped_) {
        log.writeLog(QStringLiteral("Conversion successful!"));
        messages_.addVerdict(QStringLiteral("File ") + FileMessages::quoted(entry_.path)
            + QStringLiteral(" successfully converted to VQF"));
        return FileOutcome::Kind::Converted;
    }
    // Logged only when something was written; the output is discarded either way.
    if (QFileInfo(output_.path()).size() > 0)
        log.writeLog(QStringLiteral("Deleting partially-encoded VQF"));
    output_.discard();
    log.writeLog(QStringLiteral("VQF file not found... conversion failed"));
    messages_.add(FileMessages::about(entry_.path, kNotCreated));
    if (!problem.isEmpty()) {
        log.writeLog(problem);
        messages_.add(problem);
    }
    // An encoder that says why it failed names the file and the cause.
    if (!stopped_ && !launcher_->encoderSaid().isEmpty())
        messages_.add(launcher_->encoderSaid());
    // Only a user's stop counts as Cancelled; a missing encoder also sets stopped_ but ends as
    // Failed.
    return stopped_ && !missingEncoder_ ? FileOutcome::Kind::Cancelled : FileOutcome::Kind::Failed;
}

void FileConversion::finish(FileOutcome::Kind kind)
{
    outcome_.kind = kind;
    // The entry's pending lines and details are copied as they stand at this moment.
    outcome_.text = messages_.lines();
    outcome_.details = messages_.details();
    enter(ConversionStep::Done);
    // Endings inside start emit nothing; start's false return reports them instead.
    if (underway_)
        emit finished(outcome_);
}

int FileConversion::percent() const
{
    // An MP3 gives its decode the first 20 points: decode at 50% shows 10, and encode at 50% shows
    // 20 + 50*80/100 = 60.
    if (!isMp3(entry_.path))
        return encodePercent_;
    if (step_ == ConversionStep::Decoding)
        return decodeStage_->percent() * kDecodeShare / 100;
    return kDecodeShare + encodePercent_ * (100 - kDecodeShare) / 100;
}

void FileConversion::readProgress()
{
    // Updated only while the encoder runs, so the last value holds after it ends. Backends without
    // a shown percent estimate it from the output's size against the source's seconds.
    if (launcher_->isRunning())
        encodePercent_ = backend_->showsPercent()
            ? launcher_->showProgress()
            : backend_->percentFromOutput(QFileInfo(output_.path()).size(), sourceSeconds_);
    // The encoder counts as working once it has started and either ended or written bytes;
    // working_ makes the signal fire once.
    const bool wrote = launcher_->started() && (!launcher_->isRunning() || QFileInfo(output_.path()).size() > 0);
    if (wrote && !working_) {
        working_ = true;
        emit encoderWorking();
    }
    // Emitted on every tick, whether or not the percent changed.
    emit progressed();
}

// Everything the file made goes; only a file that could not be removed
// stays on the record for the next start.
void FileConversion::endWork()
{
    // Reached from every ending, and again on shutdown; discard does nothing once the output name
    // is gone or was never reserved.
    progressTimer_.stop();
    windowTimer_.stop();
    output_.discard();
    folder_.remove();
    temporaries_.forgetRemoved();
}

void FileConversion::abortForShutdown()
{
    // A copy or a check in hand ends, and nothing follows it.
    inputWatcher_.disconnect(this);
    // Disconnected before waiting, so a finishing job does not run onInputPrepared or onChecked;
    // the wait keeps the job from writing into the folder endWork removes.
    inputWatcher_.waitForFinished();
    checkWatcher_.disconnect(this);
    checkWatcher_.waitForFinished();
    // Only a decode or a running encoder needs stopping; in any other step endWork alone is
    // enough.
    if (step_ == ConversionStep::Decoding) {
        decodeStage_->abort();
    } else if (step_ == ConversionStep::Encoding) {
        stopEncoder();
        cleanUpAfterEncoder();
    }
    endWork();
    // Set directly rather than through finish, so no outcome is recorded, no finished signal is
    // emitted and the host is not told; late queued callbacks see Done and return.
    step_ = ConversionStep::Done;
}
