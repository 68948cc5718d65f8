#include "engine/BatchDriver.h"

#include "core/AppContext.h"
#include "engine/EncoderBackend.h"
#include "engine/EngineHost.h"
#include "engine/FileConversion.h"
#include "engine/FileMessages.h"
#include "engine/LegacyHeaderRecord.h"
#include "engine/TemporaryFiles.h"
#include "platform/EncoderProcess.h"
#include "platform/PathHelpers.h"

#include <algorithm>

BatchDriver::BatchDriver(AppContext& context, EngineHost& host)
    : context_(context), host_(host)
{
}

BatchDriver::~BatchDriver() = default;

// The icons stay as they are until a file tells its outcome: a file not
// reached after a cancel keeps its own.
void BatchDriver::start(const RunOptions& options, QList<BatchEntry> entries)
{
    entries_ = std::move(entries);
    cancelled_ = false;
    nextIndex_ = 1;
    nextToReport_ = 1;
    heldLines_.clear();
    ended_ = 0;
    endedSeconds_ = 0;
    timedEntries_ = 0;
    clock_.start();
    options_ = options;
    backend_ = EncoderBackend::forRun(options_);
    if (const QString note = backend_->progressNote(); !note.isEmpty())
        context_.log().writeLog(note);
    oneFirst_ = EncoderProcess::isWindowsExecutable(backend_->program());
    // A list of one file converts one file at a time, with the window and
    // boxes of the classic run.
    options_.concurrentFiles = std::min(options_.concurrentFiles, std::max(int(entries_.size()), 1));
    claims_.clear();
    running_ = true;
    host_.runStarted(options_);
    startNext();
}

// Queued, so that no file ends inside the caller's loop or signal.
void BatchDriver::cancel()
{
    if (!running_)
        return;
    cancelled_ = true;
    for (const auto& job : active_)
        QMetaObject::invokeMethod(job.get(), &FileConversion::cancel, Qt::QueuedConnection);
}

// Fills the free places in list order. Missing and skipped files are
// passed over here, not by recursion.
void BatchDriver::startNext()
{
    const int places = oneFirst_ ? 1 : options_.concurrentFiles;
    bool filesLeft = true;
    while (filesLeft && int(active_.size()) < places && !cancelled_)
        filesLeft = startOne();
    if (active_.empty() && running_)
        endRun();
}

// Files that waited for another writing their VQF come first.
std::optional<int> BatchDriver::nextEntry()
{
    if (const std::optional<int> ready = claims_.takeReady())
        return ready;
    if (nextIndex_ > entries_.size())
        return std::nullopt;
    return nextIndex_++;
}

bool BatchDriver::isActive(int index) const
{
    return std::any_of(active_.begin(), active_.end(), [index](const auto& job) { return job->index() == index; });
}

// False at the end of the list. A file whose VQF an earlier one is still
// writing waits for its end: only a converted one makes it a duplicate.
bool BatchDriver::startOne()
{
    const std::optional<int> next = nextEntry();
    if (!next)
        return false;
    const int index = *next;
    const QString source = entry(index).path;
    const std::optional<int> holder = claims_.holder(source);
    if (holder && isActive(*holder)) {
        claims_.wait(*holder, index);
        return true;
    }
    auto job = std::make_unique<FileConversion>(context_, host_, options_, backend_, entry(index), index,
        holder ? entry(*holder).path : QString(), this);
    FileConversion* started = job.get();
    QObject::connect(started, &FileConversion::finished,
        [this, started](const FileOutcome& outcome) { onFinished(started, outcome); });
    QObject::connect(started, &FileConversion::progressed, [this, started] { showProgress(started); });
    QObject::connect(started, &FileConversion::encoderWorking, [this] {
        if (!oneFirst_)
            return;
        oneFirst_ = false;
        startNext();
    });
    QObject::connect(started, &FileConversion::encoderMissing, [this] { cancel(); });
    active_.push_back(std::move(job));
    if (!started->start())
        retire(started, started->outcome());
    else if (!holder)
        claims_.take(source, index);
    return true;
}

void BatchDriver::onFinished(FileConversion* job, const FileOutcome& outcome)
{
    if (!isActive(job->index()))
        return;
    retire(job, outcome);
    if (cancelled_) {
        // The run ends with the last file to end.
        if (active_.empty()) {
            running_ = false;
            cancelled_ = false;
            host_.runEnded();
        }
        return;
    }
    oneFirst_ = false;
    startNext();
}

// A file that is over becomes the last one; the one before goes once the
// event loop runs, as its signal may still be on the stack.
void BatchDriver::retire(FileConversion* job, const FileOutcome& outcome)
{
    const auto found = std::find_if(active_.begin(), active_.end(), [job](const auto& each) { return each.get() == job; });
    report(job->index(), outcome.text);
    claims_.release(job->index(), outcome.kind == FileOutcome::Kind::Converted);
    ++ended_;
    if (job->seconds() > 0) {
        endedSeconds_ += job->seconds();
        ++timedEntries_;
    }
    if (last_)
        last_.release()->deleteLater();
    last_ = std::move(*found);
    active_.erase(found);
    host_.fileFinished(last_->index(), outcome);
}

void BatchDriver::report(int index, const QString& lines)
{
    heldLines_[index] = lines;
    for (auto next = heldLines_.find(nextToReport_); next != heldLines_.end(); next = heldLines_.find(nextToReport_)) {
        context_.messages().append(next->second);
        heldLines_.erase(next);
        ++nextToReport_;
    }
}

void BatchDriver::showProgress(FileConversion* job)
{
    host_.fileProgress(job->index(), job->percent());
    if (options_.concurrentFiles > 1)
        host_.showRunProgress(progress());
}

RunProgress BatchDriver::progress() const
{
    RunProgress progress;
    double known = endedSeconds_;
    int timed = timedEntries_;
    double done = endedSeconds_;
    for (const auto& job : active_) {
        progress.files.append({job->index(), PathHelpers::fileNameOf(entry(job->index()).path), job->percent()});
        if (job->seconds() > 0) {
            known += job->seconds();
            ++timed;
            done += job->seconds() * job->percent() / 100.0;
        }
    }
    const int entries = int(entries_.size());
    const int notStarted = entries - ended_ - int(active_.size());
    const double total = known + (timed > 0 ? known / timed * notStarted : 0.0);
    const double fraction = total > 0 ? done / total : double(ended_) / std::max(entries, 1);
    progress.percent = std::clamp(int(fraction * 100), 0, 100);
    // Told only once a twentieth is done: before, the guess is wild.
    if (fraction >= 0.05)
        progress.secondsLeft = int(clock_.elapsed() / 1000.0 * (1 - fraction) / fraction);
    return progress;
}

void BatchDriver::endRun()
{
    context_.log().writeLog(QStringLiteral("Done encoding batch"));
    running_ = false;
    // A cancel, the user's or a missing encoder's, ends with its run.
    cancelled_ = false;
    host_.runEnded();
}

void BatchDriver::abortForShutdown()
{
    if (!running_)
        return;
    cancelled_ = true;
    for (const auto& job : active_)
        job->abortForShutdown();
    context_.log().writeLog(QStringLiteral("Run ended by closing Tolvane"));
    running_ = false;
}

void BatchDriver::recoverFromUncleanEnd(AppContext& context)
{
    const ActivityLog& log = context.log();
    const TemporaryFiles::Recovery recovery = TemporaryFiles::recoverAll(log.folder());
    if (recovery.encodersEnded > 0)
        log.writeLog(QStringLiteral("Ended the encoder that a run which ended uncleanly left running"));
    const LegacyHeaderRecord::Outcome header = LegacyHeaderRecord(log.folder()).recover();
    if (!header.restored.isEmpty())
        log.writeLog(QStringLiteral("Restored the WAV header of ") + FileMessages::quoted(header.restored)
            + QStringLiteral(" after an unclean end"));
    if (!header.lost.isEmpty()) {
        const QString text = FileMessages::about(header.lost,
            QStringLiteral("An earlier version left this WAV with its header removed, and it could not be put back. ")
                + QStringLiteral("Look for a file of its name ending in \".raw\"."));
        log.writeLog(text);
        context.messages().addMessage(text, true);
    }
    if (recovery.removed.isEmpty())
        return;
    QStringList removed;
    for (const QString& path : recovery.removed)
        removed << FileMessages::quoted(path);
    log.writeLog(QStringLiteral("Removed the temporary files of a run that ended uncleanly: ") + removed.join(QStringLiteral(", ")));
}
