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

#include <QUrl>

#include <algorithm>

namespace {
QString quotedPath(const QString& path)
{
    return QStringLiteral("'") + path + QStringLiteral("'");
}
}

BatchDriver::BatchDriver(AppContext& context, EngineHost& host)
    : context_(context), host_(host)
{
}

BatchDriver::~BatchDriver() = default;

FileConversion* BatchDriver::job() const
{
    return active_.empty() ? last_.get() : active_.front().get();
}

QTimer& BatchDriver::tmrEncoding()
{
    return active_.empty() ? idle_ : active_.front()->tmrEncoding();
}

QTimer& BatchDriver::tmrDecoding()
{
    return active_.empty() ? idle_ : active_.front()->tmrDecoding();
}

void BatchDriver::tmrEncodingTick()
{
    if (!active_.empty())
        active_.front()->tmrEncodingTick();
}

void BatchDriver::tmrDecodingTick()
{
    if (!active_.empty())
        active_.front()->tmrDecodingTick();
}

EncoderLauncher& BatchDriver::launcher()
{
    return job()->launcher();
}

DecodeStage& BatchDriver::decodeStage()
{
    return job()->decodeStage();
}

// The icons stay as they are until an entry sets its own: a missing file
// and the entries after a cancel keep theirs.
void BatchDriver::countEntries()
{
    entries_ = 0;
    while (!context_.batch.entries.entry(entries_ + 1).FileName.isEmpty())
        ++entries_;
}

void BatchDriver::EncodeNextFile(qint16 resumeIndex, qint16 nextIndex)
{
    Q_UNUSED(resumeIndex);
    if (nextIndex < 0) {
        start(RunOptions::capture(context_));
        return;
    }
    nextIndex_ = nextIndex;
    entriesLeft_ = true;
    context_.batch.running = true;
    startNext();
}

void BatchDriver::start(const RunOptions& options)
{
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
    oneFirst_ = EncoderProcess::isWindowsExecutable(backend_->program());
    countEntries();
    // A list of one file converts one file at a time, with the window and
    // boxes of the classic run.
    options_.concurrentFiles = std::min(options_.concurrentFiles, std::max(entries_, 1));
    claims_.clear();
    entriesLeft_ = true;
    context_.batch.running = true;
    startNext();
}

// Fills the free places in list order. Missing and skipped entries are
// passed over here, not by recursion.
void BatchDriver::startNext()
{
    const int places = oneFirst_ ? 1 : options_.concurrentFiles;
    while ((entriesLeft_ || claims_.hasReady()) && int(active_.size()) < places && !cancelled_) {
        if (!startOne())
            entriesLeft_ = false;
    }
    if (active_.empty() && context_.batch.running)
        endRun();
}

// Entries that waited for another writing their VQF come first.
std::optional<int> BatchDriver::nextEntry()
{
    if (const std::optional<int> ready = claims_.takeReady())
        return ready;
    if (!entriesLeft_ || context_.batch.entries.entry(nextIndex_).FileName.isEmpty())
        return std::nullopt;
    return nextIndex_++;
}

bool BatchDriver::isActive(int index) const
{
    return std::any_of(active_.begin(), active_.end(), [index](const auto& job) { return job->index() == index; });
}

// False at the end of the batch. An entry whose VQF an earlier one is
// still writing waits for its end: only a converted one makes it a
// duplicate.
bool BatchDriver::startOne()
{
    const std::optional<int> next = nextEntry();
    if (!next)
        return false;
    const int index = *next;
    const QString source = context_.batch.entries.entry(index).FileName;
    const std::optional<int> holder = claims_.holder(source);
    if (holder && isActive(*holder)) {
        claims_.wait(*holder, index);
        return true;
    }
    context_.batch.CurrentIndex = qint16(index);
    auto job = std::make_unique<FileConversion>(context_, host_, options_, backend_, cancelled_, index,
        holder ? context_.batch.entries.entry(*holder).FileName : QString());
    FileConversion* started = job.get();
    QObject::connect(started, &FileConversion::finished, [this, started] { onFinished(started); });
    QObject::connect(started, &FileConversion::progressed, [this, started] { showProgress(started); });
    QObject::connect(started, &FileConversion::encoderWorking, [this] {
        if (!oneFirst_)
            return;
        oneFirst_ = false;
        startNext();
    });
    active_.push_back(std::move(job));
    if (!started->start())
        retire(started);
    else if (!holder)
        claims_.take(source, index);
    return true;
}

void BatchDriver::onFinished(FileConversion* job)
{
    const auto found = std::find_if(active_.begin(), active_.end(), [job](const auto& each) { return each.get() == job; });
    if (found == active_.end())
        return;
    retire(job);
    if (cancelled_) {
        // The others end at their next tick; the run ends with the last.
        for (const auto& other : active_)
            QTimer::singleShot(0, other.get(), [other = other.get()] {
                other->tmrDecodingTick();
                other->tmrEncodingTick();
            });
        if (active_.empty()) {
            context_.batch.running = false;
            cancelled_ = false;
            host_.RestoreUI();
        }
        return;
    }
    oneFirst_ = false;
    if (job->reachedEncoder())
        host_.NavigateTo(QStringLiteral("/tolvane/convertsuccessful.php3?file=")
            + QString::fromLatin1(QUrl::toPercentEncoding(context_.batch.entries.entry(job->index()).FileName)) + QStringLiteral("&enc=")
            + QString::number(int(options_.encoder)));
    startNext();
}

// An entry that is over becomes the last one; the one before goes once the
// event loop runs, as its signal may still be on the stack.
void BatchDriver::retire(FileConversion* job)
{
    const auto found = std::find_if(active_.begin(), active_.end(), [job](const auto& each) { return each.get() == job; });
    report(job->index(), job->messageLines());
    claims_.release(job->index(), job->converted());
    host_.setRowProgress(job->index(), -1);
    ++ended_;
    if (job->seconds() > 0) {
        endedSeconds_ += job->seconds();
        ++timedEntries_;
    }
    if (last_)
        last_.release()->deleteLater();
    last_ = std::move(*found);
    active_.erase(found);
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
    host_.setRowProgress(job->index(), job->percent());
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
        progress.files.append({job->index(), PathHelpers::FileNameOf(context_.batch.entries.entry(job->index()).FileName), job->percent()});
        if (job->seconds() > 0) {
            known += job->seconds();
            ++timed;
            done += job->seconds() * job->percent() / 100.0;
        }
    }
    const int notStarted = entries_ - ended_ - int(active_.size());
    const double total = known + (timed > 0 ? known / timed * notStarted : 0.0);
    const double fraction = total > 0 ? done / total : double(ended_) / std::max(entries_, 1);
    progress.percent = std::clamp(int(fraction * 100), 0, 100);
    // Told only once a twentieth is done: before, the guess is wild.
    if (fraction >= 0.05)
        progress.secondsLeft = int(clock_.elapsed() / 1000.0 * (1 - fraction) / fraction);
    return progress;
}

void BatchDriver::endRun()
{
    context_.log().WriteLog(QStringLiteral("Done encoding batch"));
    context_.batch.running = false;
    // A cancel, the user's or a missing encoder's, ends with its run.
    cancelled_ = false;
    host_.RestoreUI();
}

void BatchDriver::abortForShutdown()
{
    if (!context_.batch.running)
        return;
    cancelled_ = true;
    for (const auto& job : active_)
        job->abortForShutdown();
    context_.log().WriteLog(QStringLiteral("Run ended by closing Tolvane"));
    context_.batch.running = false;
}

void BatchDriver::recoverFromUncleanEnd(AppContext& context)
{
    const ActivityLog& log = context.log();
    const TemporaryFiles::Recovery recovery = TemporaryFiles::recoverAll(log.folder());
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
        context.messages().AddMessage(text, true);
    }
    if (recovery.removed.isEmpty())
        return;
    QStringList removed;
    for (const QString& path : recovery.removed)
        removed << quotedPath(path);
    log.WriteLog(QStringLiteral("Removed the temporary files of a run that ended uncleanly: ") + removed.join(QStringLiteral(", ")));
}
