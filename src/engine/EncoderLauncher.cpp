/*
 * Runs one file's encoder process and reports on it. launch opens the one-file status window when
 * files convert one at a time, creates the EncoderProcess and wires its signals. It then starts
 * the process and keeps its process id; a failed start is logged and told through the entry's
 * messages. The owner then polls isRunning, showProgress and keepEncoderWindows. Once the encoder
 * ends it reads endedBySignal, exitCode and encoderSaid, which give false, 0 or empty when nothing
 * was started.
 */
#include "engine/EncoderLauncher.h"

#include "core/ActivityLog.h"
#include "engine/EncoderProgress.h"
#include "engine/EngineHost.h"
#include "engine/EntryMessages.h"
#include "engine/RunOptions.h"
#include "platform/MessageIcon.h"
#include "platform/EncoderProcess.h"
#include "platform/WindowTitles.h"

EncoderLauncher::EncoderLauncher(const ActivityLog& log, EngineHost& host, EntryMessages& messages,
    const RunOptions& options, const EncoderBackend& backend)
    : log_(log), host_(host), messages_(messages), options_(options), backend_(backend)
{
}

EncoderLauncher::~EncoderLauncher() = default;

void EncoderLauncher::prepareStatusWindow(const QString& source)
{
    // The detail text starts empty; showProgress fills it and the value on each tick, and the
    // backend decides whether a percentage is shown at all.
    status_ = {QStringLiteral("Encoding..."), QStringLiteral("Encoding ") + source, QString(), backend_.showsPercent(),
        100, 0};
    host_.showStatus(status_);
}

bool EncoderLauncher::launch(const EncoderBackend::Command& command, const QString& source)
{
    // With several files at once there is no status window; showProgress then returns before
    // touching status_.
    if (options_.concurrentFiles == 1)
        prepareStatusWindow(source);
    process_ = std::make_unique<EncoderProcess>();
    // The process is the context of both connections, so they end with it, and a process that is
    // replaced or destroyed calls nothing further here.
    QObject::connect(process_.get(), &EncoderProcess::ended, process_.get(), [this] {
        if (onEnded_)
            onEnded_();
    });
    // Lines that are not a valid "progress N" leave printedPercent_ as it was, so the last
    // reported value holds until the next one.
    QObject::connect(process_.get(), &EncoderProcess::outputLine, process_.get(), [this](const QByteArray& line) {
        if (const std::optional<int> percent = EncoderProgress::percentFromLine(line))
            printedPercent_ = *percent;
    });
    // On failure started_ stays false, so endedBySignal and exitCode report false and 0 for this
    // encoder.
    started_ = start(command);
    if (!started_) {
        reportNotFound();
        return false;
    }
    // Read only after a successful start; showProgress looks up the window title by it, and the
    // caller records it.
    processId_ = process_->processId();
    // Only a log line; the low priority itself is asked for through options_.idle in start.
    if (options_.idle)
        log_.writeLog(QStringLiteral("Setting priority class to low"));
    return true;
}

bool EncoderLauncher::start(const EncoderBackend::Command& command)
{
    log_.writeLog(command.launchLine);
    if (command.keepOutput)
        process_->keepOutput();
    // The idle and show-window choices go to the process as they are; on failure the process's own
    // error description is logged.
    if (process_->start(command.program, command.arguments, command.pathArguments, options_.idle, options_.showEncoder))
        return true;
    log_.writeLog(QStringLiteral("Error when launching encoder: ") + process_->errorDescription());
    return false;
}

void EncoderLauncher::reportNotFound()
{
    log_.writeLog(QStringLiteral("Encoder program not found!  Bailing out"));
    // box shows a message the user must acknowledge when one file converts at a time, and
    // otherwise adds the text as an ordinary line of the entry.
    messages_.box(QStringLiteral("Death is imminent"),
        QStringLiteral("Encoder program not found!  You can try switching the encoder you're using ")
            + QStringLiteral("via the options menu (File->Options)"),
        MessageIcon::Critical);
}

bool EncoderLauncher::isRunning() const
{
    // False before launch, when there is no process yet.
    return process_ && process_->isRunning();
}

bool EncoderLauncher::endedBySignal() const
{
    // The started_ guard keeps a process that never started from reporting a signal.
    return started_ && process_ && process_->endedBySignal();
}

int EncoderLauncher::exitCode() const
{
    return started_ && process_ ? process_->exitCode() : 0;
}

int EncoderLauncher::showProgress()
{
    // A backend that prints progress gives the last printed percent; otherwise the percent is
    // parsed from the title of the window owned by processId_, for example "Encoding 5%" gives 5.
    const int percent = backend_.printsProgress()
        ? printedPercent_
        : EncoderProgress::percentFromTitle(WindowTitles::titleOfProcess(processId_));
    // Several files at once: the caller shows the percent in the run's progress, not in the status
    // window.
    if (options_.concurrentFiles > 1)
        return percent;
    status_.detail = QString::number(percent) + QStringLiteral("% complete...");
    // A percent above the window's maximum changes only the text, never the value.
    if (percent <= status_.maximum)
        status_.value = percent;
    host_.showStatus(status_);
    return percent;
}

void EncoderLauncher::keepEncoderWindows()
{
    // Dereferences process_ without a check; FileConversion::keepEncoderWindows calls this only
    // while isRunning is true.
    process_->enforceWindowState();
}

void EncoderLauncher::terminate()
{
    // How the encoder is stopped is up to the backend; nothing happens before launch.
    if (process_)
        backend_.stop(*process_);
}

QString EncoderLauncher::encoderSaid() const
{
    // Empty before launch; otherwise whatever error line the process kept.
    return process_ ? process_->errorLine() : QString();
}
