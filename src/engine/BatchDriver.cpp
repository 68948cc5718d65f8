#include "engine/BatchDriver.h"

#include "core/AppContext.h"
#include "engine/EngineHost.h"
#include "engine/FileConversion.h"
#include "engine/FileMessages.h"
#include "engine/LegacyHeaderRecord.h"
#include "engine/TemporaryFiles.h"
#include "platform/PathHelpers.h"

#include <QUrl>

namespace {
QString quotedPath(const QString& path)
{
    return QStringLiteral("'") + path + QStringLiteral("'");
}
}

BatchDriver::BatchDriver(AppContext& context, EngineHost& host)
    : context_(context), host_(host), temporaries_(std::make_unique<TemporaryFiles>(context.log().folder()))
{
}

BatchDriver::~BatchDriver() = default;

FileConversion* BatchDriver::job() const
{
    return active_ ? active_.get() : last_.get();
}

QTimer& BatchDriver::tmrEncoding()
{
    return active_ ? active_->tmrEncoding() : idle_;
}

QTimer& BatchDriver::tmrDecoding()
{
    return active_ ? active_->tmrDecoding() : idle_;
}

void BatchDriver::tmrEncodingTick()
{
    if (active_)
        active_->tmrEncodingTick();
}

void BatchDriver::tmrDecodingTick()
{
    if (active_)
        active_->tmrDecodingTick();
}

EncoderLauncher& BatchDriver::launcher()
{
    return job()->launcher();
}

DecodeStage& BatchDriver::decodeStage()
{
    return job()->decodeStage();
}

// Two entries of a run that would write one VQF: the later one is refused
// when its turn comes, so nothing of the earlier one is overwritten.
void BatchDriver::reserveOutputs()
{
    duplicates_.clear();
    QHash<QString, QString> writers;
    const BatchArray& entries = context_.batch.entries;
    for (int index = 1; !entries.entry(index).FileName.isEmpty(); ++index) {
        const QString source = entries.entry(index).FileName;
        const QString vqf = PathHelpers::StripExtension(source) + QStringLiteral(".vqf");
        if (writers.contains(vqf))
            duplicates_.insert(index, writers.value(vqf));
        else
            writers.insert(vqf, source);
    }
}

void BatchDriver::EncodeNextFile(qint16 resumeIndex, qint16 nextIndex)
{
    Q_UNUSED(resumeIndex);
    if (nextIndex >= 0) {
        nextIndex_ = nextIndex;
    } else {
        nextIndex_ = 1;
        options_ = RunOptions::capture(context_);
        reserveOutputs();
    }
    context_.batch.running = true;
    startNext();
}

// Missing and skipped entries are passed over here, not by recursion.
void BatchDriver::startNext()
{
    while (true) {
        // A name recorded for a file that was never made must not stay on
        // the record: the user may make a file of that name later.
        temporaries_->forgetRemoved();
        const int index = nextIndex_++;
        if (context_.batch.entries.entry(index).FileName.isEmpty()) {
            endRun();
            return;
        }
        context_.batch.CurrentIndex = qint16(index);
        auto job = std::make_unique<FileConversion>(context_, host_, options_, *temporaries_, index,
            duplicates_.value(index));
        FileConversion* started = job.get();
        QObject::connect(started, &FileConversion::finished, [this, started] { onFinished(started); });
        active_ = std::move(job);
        if (active_->start())
            return;
        retire();
    }
}

// The entry in hand becomes the last one; the one before goes once the
// event loop runs, as its signal may still be on the stack.
void BatchDriver::retire()
{
    if (last_)
        last_.release()->deleteLater();
    last_ = std::move(active_);
}

void BatchDriver::onFinished(FileConversion* job)
{
    if (active_.get() != job)
        return;
    retire();
    if (context_.cancelRequested) {
        context_.batch.running = false;
        host_.RestoreUI();
        return;
    }
    if (job->reachedEncoder())
        host_.NavigateTo(QStringLiteral("/tolvane/convertsuccessful.php3?file=")
            + QString::fromLatin1(QUrl::toPercentEncoding(host_.rowText(job->index()))) + QStringLiteral("&enc=")
            + QString::number(options_.encoder));
    startNext();
}

void BatchDriver::endRun()
{
    context_.log().WriteLog(QStringLiteral("Done encoding batch"));
    context_.batch.running = false;
    host_.RestoreUI();
}

void BatchDriver::abortForShutdown()
{
    if (!context_.batch.running)
        return;
    context_.cancelRequested = true;
    if (active_)
        active_->abortForShutdown();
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
