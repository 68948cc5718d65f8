/*
 * Runs one conversion without a window. exec takes the instance lock, loads the encoder settings
 * and builds the run options from the settings with the command line's choices on top. It then
 * recovers from an unclean earlier end and admits the named files and folders into entries_. Last
 * it converts them through BatchDriver, with a ConsoleHost writing to the terminal. Admission
 * counts refusals in refused_ and files past the entry limit in leftOut_. convert copies the
 * host's tally and told lines back, so showMessages can drop lines already printed and exec can
 * write the summary line. Options must exist before admission, because each entry is built from
 * them.
 */
#include "console/ConsoleRun.h"

#include "console/ConsoleHost.h"
#include "core/AppContext.h"
#include "core/EncoderChoice.h"
#include "engine/BatchDriver.h"
#include "engine/BitrateChoices.h"
#include "engine/EncoderSettings.h"
#include "engine/FileMessages.h"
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
}

ConsoleRun::ConsoleRun(AppContext& context, ConvertArguments arguments, QTextStream& out, QTextStream& err)
    : context_(context), arguments_(std::move(arguments)), out_(out), err_(err)
{
}

int ConsoleRun::exec()
{
    // Done first, so that writing to a closed output pipe makes the write fail instead of ending
    // the process.
    TerminationSignals::ignoreBrokenPipe();
    // The log, the settings and the record of temporary files belong to one
    // Tolvane at a time.
    if (!context_.instanceLock().tryLock()) {
        err_ << "tolvane: Tolvane is already running; convert in its window or end it first." << Qt::endl;
        // A second instance exits with status 1, not 2, and has touched neither the settings nor
        // the log.
        return kNotAllConverted;
    }
    // Loaded before runOptions, which reads context_.useEncoder and the settings.
    EncoderSettings::load(context_);
    const std::optional<RunOptions> options = runOptions();
    if (!options)
        return kBadUsage;
    recoverEarlierRun();
    const int admitted = admit(*options);
    // With no file admitted, convert never runs and the status is kBadUsage, so no summary line is
    // written, but collected messages still are.
    const int status = admitted == 0 ? kBadUsage : convert(*options);
    if (admitted == 0)
        err_ << "tolvane: no file to convert" << Qt::endl;
    showMessages();
    // "failed" adds cancelled files and "not added" adds left-out ones; for example 3 converted, 1
    // refused and 2 left out print "3 converted, 0 failed, 0 skipped, 3 not added".
    if (status == kConverted || status == kNotAllConverted)
        err_ << tally_.converted << " converted, " << tally_.failed + tally_.cancelled << " failed, " << tally_.skipped
             << " skipped, " << refused_ + leftOut_ << " not added" << Qt::endl;
    // Rotating at the end leaves no live log, so the next start does not report an unclean end; a
    // signalled run comes back here too.
    context_.log().writeLog(QStringLiteral("Closing Tolvane"));
    context_.log().rotateLog();
    return status;
}

// What the window would show in its message window, but for the files'
// own lines, told with their results.
void ConsoleRun::showMessages()
{
    // take empties the message center, so the messages are shown once.
    QString messages = context_.messages().take();
    for (const QString& told : told_) {
        // Only the first occurrence of each told line is removed; a second copy of the same text
        // stays.
        const qsizetype at = messages.indexOf(told);
        if (at >= 0)
            messages.remove(at, told.size());
    }
    if (!messages.isEmpty())
        err_ << messages.replace(QStringLiteral("\r\n"), QStringLiteral("\n")) << Qt::flush;
}

// The settings' choices, with the command line's in their place.
std::optional<RunOptions> ConsoleRun::runOptions()
{
    // The chosen encoder is stored in the context, not only in the options.
    if (arguments_.encoder)
        context_.useEncoder = *arguments_.encoder;
    const EncoderKind encoder = context_.useEncoder;
    // Without --channels, the Mono setting gives 1 channel, else 2.
    const int channels = arguments_.channels.value_or(context_.settings().value<Setting::Mono>() ? 1 : 2);
    const QList<int> offered = BitrateChoices::offered(encoder, channels);
    // With no --bitrate the first offered rate is used; an explicit one must be among the offered.
    // If 48 and 40 were offered for mono, "--bitrate 96 --channels 1" would print "takes --bitrate
    // 48, 40 for mono" and stop the run.
    const int kbps = arguments_.bitrateKbps.value_or(offered.first());
    if (!offered.contains(kbps)) {
        QStringList choices;
        for (const int each : offered)
            choices << QString::number(each);
        err_ << "tolvane: " << kEncoderNames[int(encoder)] << " takes --bitrate " << choices.join(QStringLiteral(", "))
             << " for " << (channels == 1 ? "mono" : "stereo") << Qt::endl;
        return std::nullopt;
    }
    // Only a warning: the run goes on.
    if (!EncoderChoice::writesEveryTag(encoder) && (arguments_.artist || arguments_.copyright))
        err_ << "tolvane: the NTT encoder stores no artist or copyright; they are left out" << Qt::endl;
    RunOptions options = RunOptions::fromSettings(context_);
    // Set after fromSettings, so the command line's rate replaces the stored one.
    options.setBitrate(channels, kbps);
    if (arguments_.highQuality)
        options.highQuality = *arguments_.highQuality;
    // --skip-existing can turn the stored choice on but never off.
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
    // A live log at start means the last run never rotated it; the message is written before
    // rotating, so it names where the lines went.
    if (log.logExists()) {
        err_ << "tolvane: the last Tolvane did not end cleanly; its log was added to " << log.oldPath() << Qt::endl;
        log.rotateLog();
    }
    // Written after the rotation, so this run's first line stays in the live log.
    log.writeLog(QStringLiteral("Starting Tolvane without a window"));
    BatchDriver::recoverFromUncleanEnd(context_);
}

int ConsoleRun::admit(const RunOptions& options)
{
    entries_.clear();
    for (const QString& path : arguments_.paths)
        admitPath(QFileInfo(path).absoluteFilePath(), options);
    if (leftOut_ > 0)
        err_ << "tolvane: " << leftOut_ << " files were left out: a run holds at most " << RunOptions::kMostEntries
             << " files" << Qt::endl;
    return int(entries_.size());
}

void ConsoleRun::admitPath(const QString& path, const RunOptions& options)
{
    const QFileInfo info(path);
    // Checked before existence, so a name that is not UTF-8 is reported as such and not as
    // missing.
    if (SourceFile::nameNotUtf8(path)) {
        refuseNotUtf8(path);
    } else if (!info.exists()) {
        err_ << "tolvane: " << FileMessages::quoted(path) << ": no such file or folder" << Qt::endl;
        ++refused_;
    } else if (info.isDir()) {
        // Each file the walk finds goes through admitFile, with the same checks and messages as a
        // named file.
        FolderWalk::walk(path, true, [this, &options](const QString& file) { admitFile(file, options); });
    } else {
        admitFile(path, options);
    }
}

// A file that cannot be converted is named with why, found in a folder or
// named: passed over silently, it would make a run look whole that left a
// file out.
void ConsoleRun::admitFile(const QString& path, const RunOptions& options)
{
    // A file named twice, or named and also found in a folder, is added once and counted nowhere.
    if (listed_.contains(path))
        return;
    if (SourceFile::nameNotUtf8(path)) {
        refuseNotUtf8(path);
        return;
    }
    QString why;
    const std::optional<SourceFile> source = SourceFile::examine(path, &why);
    if (!source) {
        err_ << "tolvane: not added: " << FileMessages::quoted(path) << ' ' << why << Qt::endl;
        ++refused_;
        return;
    }
    // MP3s below kLowestMp3Kbps are logged, reported and counted as refused, like a file examine
    // rejects.
    if (source->mp3 && source->probe.bitrateKbps < RunOptions::kLowestMp3Kbps) {
        context_.log().writeLog(QStringLiteral("Removing '") + path + QStringLiteral("' for a less than 128kbps bitrate"));
        err_ << "tolvane: " << FileMessages::quoted(path) << ": not converted, its bit rate is below 128 kbit/s" << Qt::endl;
        ++refused_;
        return;
    }
    // The limit is checked after every other test, so only files that could have been converted
    // count as left out.
    if (entries_.size() >= RunOptions::kMostEntries) {
        ++leftOut_;
        return;
    }
    // Only added files are listed; a left-out path named again is counted again.
    listed_.insert(path);
    // A tag given on the command line replaces that tag for every entry; each one not given keeps
    // the file's own.
    entries_.append(options.entry(path, arguments_.title.value_or(source->probe.title),
        arguments_.artist.value_or(source->probe.artist), arguments_.copyright.value_or(source->probe.copyright),
        arguments_.comment.value_or(source->probe.comment)));
}

// Found in a folder too: passed over silently, it would make a run look
// whole that left a file out.
void ConsoleRun::refuseNotUtf8(const QString& path)
{
    err_ << "tolvane: " << FileMessages::quoted(path) << ": not converted, its name is not UTF-8 text; rename it to convert it"
         << Qt::endl;
    ++refused_;
}

int ConsoleRun::convert(const RunOptions& options)
{
    const ActivityLog& log = context_.log();
    log.writeLog(QStringLiteral("Beginning encoding process"));
    log.writeLog(QStringLiteral("Building files array (") + QString::number(entries_.size()) + QStringLiteral(" files)"));
    QEventLoop loop;
    // The progress line is drawn only when standard error is a terminal; the host's run-end
    // callback ends the loop.
    ConsoleHost host(entries_, out_, err_, isatty(STDERR_FILENO) == 1, [&loop] { loop.quit(); });
    BatchDriver driver(context_, host);
    int signalled = 0;
    TerminationSignals termination(TerminationSignals::BrokenPipe::Ends);
    // A signal aborts the driver and ends the loop; signalled tells the code after the loop that
    // the run did not end by itself.
    QObject::connect(&termination, &TerminationSignals::received, &loop, [&](int signalNumber) {
        signalled = signalNumber;
        driver.abortForShutdown();
        loop.quit();
    });
    driver.start(options, entries_);
    // A run that ended inside start would already have called quit, and exec would then wait with
    // nothing left to end it.
    if (driver.running())
        loop.exec();
    if (signalled != 0) {
        err_ << "tolvane: stopped; the files being converted were left as they were" << Qt::endl;
        // SIGINT gives 130, any other signal 128 plus its number; tally_ stays zero and exec
        // writes no summary for these statuses.
        return signalled == SIGINT ? kInterrupted : 128 + signalled;
    }
    tally_ = host.tally();
    told_ = host.toldLines();
    // Skipped files do not stop a run from being whole; failed, cancelled or refused ones do.
    const bool whole = tally_.failed == 0 && tally_.cancelled == 0 && refused_ == 0;
    return whole ? kConverted : kNotAllConverted;
}
