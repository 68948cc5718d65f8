/*
 * Opens an address by running xdg-open without waiting for it, and reports failure through the
 * dialog interface. Each process is unparented, with every standard stream on the null device. Its
 * finished and errorOccurred handlers use watching_ as context, so destroying this object
 * disconnects them. Either handler deletes the process and shows a warning naming the address.
 */
#include "platform/DesktopOpener.h"

#include "platform/Dialogs.h"

#include <QApplication>
#include <QProcess>
#include <QUrl>

namespace {
const QString kOpener = QStringLiteral("xdg-open");
}

DesktopOpener::DesktopOpener(Dialogs& dialogs) : dialogs_(dialogs) {}

// The opener may wait for the browser it starts, so it is watched without
// blocking. It has no parent: a browser still starting when the program
// ends is left to run.
void DesktopOpener::open(const QUrl& url)
{
    auto* opener = new QProcess;
    opener->setProgram(kOpener);
    // The fully encoded form keeps spaces and other special characters inside a single argument.
    opener->setArguments({url.toString(QUrl::FullyEncoded)});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, &watching_,
        [this, opener, url](int exitCode, QProcess::ExitStatus status) {
            opener->deleteLater();
            if (status != QProcess::NormalExit || exitCode != 0)
                reportFailure(url);
        });
    QObject::connect(opener, &QProcess::errorOccurred, &watching_, [this, opener, url](QProcess::ProcessError error) {
        // Other errors such as a crash are followed by finished, which reports them; only a start
        // failure never emits finished.
        if (error != QProcess::FailedToStart)
            return;
        opener->deleteLater();
        reportFailure(url);
    });
    opener->start();
}

void DesktopOpener::reportFailure(const QUrl& url)
{
    // A local file is shown as its plain path rather than as a file URL.
    const QString address = url.isLocalFile() ? url.toLocalFile() : url.toString();
    dialogs_.message(QApplication::activeWindow(), QApplication::applicationName(),
        QStringLiteral("No program could be started to open this address:\n\n") + address
            + QStringLiteral("\n\nCopy it and open it yourself, for example in your web browser."),
        Dialogs::Icon::Warning);
}
