/*
 * Checks that choosing Exit while an update download is stalled cancels the update cleanly. A
 * scripted FTP server never answers PASV, and a local publisher offers an update pointing at it.
 * The test clicks the page's update element, waits for the stall and triggers the Exit action. It
 * then checks the windows and the download file, reads the rotated log, and starts again to look
 * for dialogs.
 */
#include "BrowserTestMain.h"
#include "ScriptedFtpServer.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "UpdatePublisher.h"

#include "platform/BrowserView.h"
#include "shell/MainWindow.h"
#include "update/UpdateStatusWindow.h"
#include "web/WebPanel.h"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QTest>

class UpdateShutdownTest : public QObject {
    Q_OBJECT
private slots:
    // Sets US English before each test, so the formatted text does not depend on the machine's
    // locale.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // File > Exit while the update waits for a download that never comes:
    // the update ends first, nothing is logged after the rotation, and the
    // next start warns of no crash.
    void exitDuringAStalledDownloadLeavesNoCrashWarning()
    {
        TestEnvironment env;
        env.seedNormalStart();
        ScriptedFtpServer stalling;
        // No reply to PASV, so the download stalls right after asking for passive mode.
        stalling.replies["PASV"] = "";
        QVERIFY(stalling.listen());
        UpdatePublisher publisher(env.path("maker"));
        QVERIFY(publisher.start());
        publisher.publish("exe", {stalling.url("/b/tolvane-update.exe")});

        auto window = env.startMainWindow(publisher.siteBase());
        WebPanel& panel = *window->webPanel();
        QVERIFY(QTest::qWaitFor([&] { return panel.browser() && panel.browserShown(); }, 20000));

        panel.browser()->runJavaScript("document.getElementById('update').click();");
        QVERIFY(QTest::qWaitFor([&] { return stalling.commands().contains("PASV"); }, 20000));
        auto* updateWindow = window->findChild<UpdateStatusWindow*>("frmUpdateStatus");
        QVERIFY(updateWindow && updateWindow->isVisible());
        window->findChild<QAction*>("mnuExit")->trigger();
        QVERIFY(!window->isVisible());
        QVERIFY(!updateWindow->isVisible());
        // Whatever the server still sends meanwhile reaches no log.
        QTest::qWait(300);
        QVERIFY(!QFile::exists(env.path("program/update-download")));
        window.reset();
        // Destroying the window rotates the log, so no current log remains and its text is at
        // oldPath. The last two lines must be the cancellation, then the close.
        QVERIFY(!env.context().log().logExists());
        const QStringList lines = QString::fromUtf8(readAll(env.context().log().oldPath())).trimmed().split("\r\n");
        QVERIFY(lines.last().endsWith("] Closing Tolvane"));
        QVERIFY(lines[lines.size() - 2].endsWith("] Auto-update cancelled"));

        window = env.startMainWindow(publisher.siteBase());
        // No dialog at all appears, and none was unexpected.
        QVERIFY(env.dialogs().shown().isEmpty());
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }
};

int main(int argc, char* argv[])
{
    return runBrowserTest<UpdateShutdownTest>(argc, argv);
}
#include "tst_update_shutdown.moc"
