#include "console/ConsoleRun.h"

#include "console/ConsoleHost.h"
#include "core/AppContext.h"
#include "core/EncoderChoice.h"
#include "engine/BatchDriver.h"
#include "engine/BitrateChoices.h"
#include "engine/EncoderSettings.h"
#include "platform/TerminationSignals.h"
#include "queue/FolderWalk.h"
#include "queue/SourceFile.h"

#include <QEventLoop>
#include <QFileInfo>

#include <csignal>
#include <unistd.h>

namespace {

// By EncoderKind's numbers.
const QStringList kEncoderNames = {QStringLiteral("the NTT encoder"), QStringLiteral("the SoundVQ encoder"),
    QStringLiteral("Tolvane's own encoder")};
// Below this an MP3 would only lose more; the window refuses it too.
constexpr int kLowestMp3Kbps = 128;

QString quoted(const QString& path)
{
    return QStringLiteral("'") + path + QStringLiteral("'");
}

}

ConsoleRun::ConsoleRun(AppContext& context, ConvertArguments arguments, QTextStream& out, QTextStream& err)
    : context_(context), arguments_(std::move(arguments)), out_(out), err_(err)
{
}

int ConsoleRun::exec()
{
    TerminationSignals::ignoreBrokenPipe();
    // The log, the settings and the record of temporary files belong to one
    // Tolvane at a time.
    if (!context_.instanceLock().tryLock()) {
        err_ << "tolvane: Tolvane is already running; convert in its window or end it first." << Qt::endl;
        return kNotAllConverted;
    }
    EncoderSettings::load(context_);
    const std::optional<RunOptions> options = runOptions();
    if (!options)
        return kBadUsage;
    recoverEarlierRun();
    const int admitted = admit();
    const int status = admitted == 0 ? kBadUsage : convert(*options);
    if (admitted == 0)
        err_ << "tolvane: no file to convert" << Qt::endl;
    showMessages();
    if (status == kConverted || status == kNotAllConverted)
        err_ << tally_.converted << " converted, " << tally_.failed << " failed, " << tally_.skipped << " skipped, "
             << refused_ + leftOut_ << " not added" << Qt::endl;
    context_.log().WriteLog(QStringLiteral("Closing Tolvane"));
    context_.log().RotateLog();
    return status;
}

// What the window would show in its message window.
void ConsoleRun::showMessages()
{
    const QString messages = context_.messages().take();
    if (!messages.isEmpty())
        err_ << QString(messages).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) << Qt::flush;
}

// The settings' choices, with the command line's in their place.
std::optional<RunOptions> ConsoleRun::runOptions()
{
    if (arguments_.encoder)
        context_.useEncoder = *arguments_.encoder;
    const EncoderKind encoder = context_.useEncoder;
    const int channels = arguments_.channels.value_or(context_.settings().value<Setting::Mono>() ? 1 : 2);
    const QList<int> offered = BitrateChoices::offered(encoder, channels);
    const int kbps = arguments_.bitrateKbps.value_or(offered.first());
    if (!offered.contains(kbps)) {
        QStringList choices;
        for (const int each : offered)
            choices << QString::number(each);
        err_ << "tolvane: " << kEncoderNames[int(encoder)] << " takes --bitrate " << choices.join(QStringLiteral(", "))
             << " for " << (channels == 1 ? "mono" : "stereo") << Qt::endl;
        return std::nullopt;
    }
    if (!EncoderChoice::writesEveryTag(encoder) && (arguments_.artist || arguments_.copyright))
        err_ << "tolvane: the NTT encoder stores no artist or copyright; they are left out" << Qt::endl;
    context_.batch.ChannelCount = quint8(channels);
    context_.batch.ChannelBitrate = quint8(channels == 2 ? kbps / 2 : kbps);
    RunOptions options = RunOptions::capture(context_);
    if (arguments_.highQuality)
        options.highQuality = *arguments_.highQuality;
    options.skipExisting = options.skipExisting || arguments_.skipExisting;
    if (arguments_.jobs)
        options.concurrentFiles = *arguments_.jobs;
    return options;
}

// An unclean end of an earlier Tolvane: its encoders end, its temporary
// files go, its log is kept in the old log, as the window does at start.
void ConsoleRun::recoverEarlierRun()
{
    const ActivityLog& log = context_.log();
    if (log.LogExists()) {
        err_ << "tolvane: the last Tolvane did not end cleanly; its log was added to " << log.oldPath() << Qt::endl;
        log.RotateLog();
    }
    log.WriteLog(QStringLiteral("Starting Tolvane without a window"));
    BatchDriver::recoverFromUncleanEnd(context_);
}

int ConsoleRun::admit()
{
    context_.batch.entries.clear();
    for (const QString& path : arguments_.paths)
        admitPath(QFileInfo(path).absoluteFilePath());
    if (leftOut_ > 0)
        err_ << "tolvane: " << leftOut_ << " files were left out: a run holds at most " << BatchArray::kCapacity
             << " files" << Qt::endl;
    return int(listed_.size());
}

void ConsoleRun::admitPath(const QString& path)
{
    const QFileInfo info(path);
    if (SourceFile::nameNotUtf8(path)) {
        refuseNotUtf8(path);
    } else if (!info.exists()) {
        err_ << "tolvane: " << quoted(path) << ": no such file or folder" << Qt::endl;
        ++refused_;
    } else if (info.isDir()) {
        FolderWalk::walk(path, true, [this](const QString& file) { admitFile(file); });
    } else {
        admitFile(path);
    }
}

// A file that cannot be converted is named with why, found in a folder or
// named: passed over silently, it would make a run look whole that left a
// file out.
void ConsoleRun::admitFile(const QString& path)
{
    if (listed_.contains(path))
        return;
    if (SourceFile::nameNotUtf8(path)) {
        refuseNotUtf8(path);
        return;
    }
    QString why;
    const std::optional<SourceFile> source = SourceFile::examine(path, &why);
    if (!source) {
        err_ << "tolvane: not added: " << quoted(path) << ' ' << why << Qt::endl;
        ++refused_;
        return;
    }
    if (source->mp3 && source->probe.bitrateKbps < kLowestMp3Kbps) {
        context_.log().WriteLog(QStringLiteral("Removing '") + path + QStringLiteral("' for a less than 128kbps bitrate"));
        err_ << "tolvane: " << quoted(path) << ": not converted, its bit rate is below 128 kbit/s" << Qt::endl;
        ++refused_;
        return;
    }
    if (listed_.size() >= BatchArray::kCapacity) {
        ++leftOut_;
        return;
    }
    listed_.insert(path);
    const bool everyTag = EncoderChoice::writesEveryTag(context_.useEncoder);
    BatchEntry& entry = context_.batch.entries.entry(int(listed_.size()));
    entry.FileName = path;
    entry.Title = arguments_.title.value_or(source->probe.title);
    entry.Artist = everyTag ? arguments_.artist.value_or(source->probe.artist) : QString();
    entry.Copyright = everyTag ? arguments_.copyright.value_or(source->probe.copyright) : QString();
    entry.Comment = arguments_.comment.value_or(source->probe.comment);
}

// Found in a folder too: passed over silently, it would make a run look
// whole that left a file out.
void ConsoleRun::refuseNotUtf8(const QString& path)
{
    err_ << "tolvane: " << quoted(path) << ": not converted, its name is not UTF-8 text; rename it to convert it"
         << Qt::endl;
    ++refused_;
}

int ConsoleRun::convert(const RunOptions& options)
{
    const ActivityLog& log = context_.log();
    const int files = int(listed_.size());
    log.WriteLog(QStringLiteral("Beginning encoding process"));
    log.WriteLog(QStringLiteral("Building files array (") + QString::number(files) + QStringLiteral(" files)"));
    QEventLoop loop;
    ConsoleHost host(context_.batch.entries, files, out_, err_, isatty(STDERR_FILENO) == 1, [&loop] { loop.quit(); });
    BatchDriver driver(context_, host);
    int signalled = 0;
    TerminationSignals termination(TerminationSignals::BrokenPipe::Ends);
    QObject::connect(&termination, &TerminationSignals::received, &loop, [&](int signalNumber) {
        signalled = signalNumber;
        driver.abortForShutdown();
        loop.quit();
    });
    driver.start(options);
    if (context_.batch.running)
        loop.exec();
    if (signalled != 0) {
        err_ << "tolvane: stopped; the files being converted were left as they were" << Qt::endl;
        return signalled == SIGINT ? kInterrupted : 128 + signalled;
    }
    tally_ = host.tally();
    return tally_.failed == 0 && refused_ == 0 ? kConverted : kNotAllConverted;
}
