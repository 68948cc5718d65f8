/*
 * Starts xdg-open for an address without waiting for it, or in recording mode only appends the
 * address to opened_. A failed start or a non-zero exit of the opener leads to a warning box that
 * shows the address.
 */
#include "platform/ShellOpen.h"

#include "platform/DialogSeam.h"

#include <QApplication>
#include <QProcess>

namespace {
const QString kOpener = QStringLiteral("xdg-open");
}

bool ShellOpen::recording_ = false;
QList<QUrl> ShellOpen::opened_;

// The opener may wait for the browser it starts, so it is watched without
// blocking. It has no parent: a browser still starting when the program
// ends is left to run.
void ShellOpen::open(const QUrl& url)
{
    // Recording returns here, so a test never starts a process.
    if (recording_) {
        opened_.append(url);
        return;
    }
    auto* opener = new QProcess;
    opener->setProgram(kOpener);
    opener->setArguments({url.toString(QUrl::FullyEncoded)});
    // All three streams go to the null device, so nothing that the opener or the browser it starts
    // prints reaches the program's terminal.
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, opener, [opener, url](int exitCode, QProcess::ExitStatus status) {
        opener->deleteLater();
        if (status != QProcess::NormalExit || exitCode != 0)
            reportFailure(url);
    });
    // A process that fails to start emits no finished, so only that case is handled here; a crash
    // still reaches the finished handler.
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, url](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        opener->deleteLater();
        reportFailure(url);
    });
    opener->start();
}

void ShellOpen::reportFailure(const QUrl& url)
{
    // A local file is shown as its path rather than as a file: URL.
    const QString address = url.isLocalFile() ? url.toLocalFile() : url.toString();
    DialogSeam::message(QApplication::activeWindow(), QApplication::applicationName(),
        QStringLiteral("No program could be started to open this address:\n\n") + address
            + QStringLiteral("\n\nCopy it and open it yourself, for example in your web browser."),
        DialogSeam::Icon::Warning);
}

void ShellOpen::beginRecording()
{
    // Both switches clear the list, so each test sees only what it opened itself.
    recording_ = true;
    opened_.clear();
}

void ShellOpen::endRecording()
{
    recording_ = false;
    opened_.clear();
}

const QList<QUrl>& ShellOpen::opened()
{
    return opened_;
}
