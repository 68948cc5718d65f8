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
#include <QElapsedTimer>
#include <QLocale>
#include <QTest>
#include <QTimer>

class UpdateShutdownTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // File > Exit while the update waits for a download that never comes:
    // the update ends first, nothing is logged after the rotation, and the
    // next start warns of no crash.
    void exitDuringAStalledDownloadLeavesNoCrashWarning()
    {
        TestEnvironment env;
        env.seedNormalStart();
        ScriptedFtpServer stalling;
        stalling.replies["PASV"] = "";
        QVERIFY(stalling.listen());
        UpdatePublisher publisher(env.path("maker"));
        QVERIFY(publisher.start());
        publisher.publish("exe", {stalling.url("/b/tolvane-update.exe")});

        auto window = env.startMainWindow(publisher.siteBase());
        WebPanel& panel = *window->webPanel();
        QVERIFY(QTest::qWaitFor([&] { return panel.browser() && panel.browserShown(); }, 20000));

        QElapsedTimer clock;
        qint64 exitAt = -1;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (exitAt >= 0 || !stalling.commands().contains("PASV"))
                return;
            exitAt = clock.elapsed();
            window->findChild<QAction*>("mnuExit")->trigger();
        });
        poll.start(20);
        clock.start();
        panel.browser()->runJavaScript("document.getElementById('update').click();");
        // The click's update runs in a nested wait; the check below comes
        // only once that wait has ended.
        QVERIFY(QTest::qWaitFor([&] { return exitAt >= 0; }, 20000));
        qInfo("the update ended %lld ms after File > Exit", clock.elapsed() - exitAt);
        QVERIFY(clock.elapsed() - exitAt < 5000);
        QVERIFY(!window->isVisible());
        QVERIFY(!window->findChild<UpdateStatusWindow*>("frmUpdateStatus")->isVisible());
        QVERIFY(!QFile::exists(env.path("program/update-download")));
        window.reset();
        QVERIFY(!env.context().log().LogExists());
        const QStringList lines = QString::fromUtf8(readAll(env.context().log().oldPath())).trimmed().split("\r\n");
        QVERIFY(lines.last().endsWith("] Closing Tolvane"));
        QVERIFY(lines[lines.size() - 2].endsWith("] Auto-update cancelled"));

        window = env.startMainWindow(publisher.siteBase());
        QVERIFY(env.dialogs().shown().isEmpty());
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }
};

int main(int argc, char* argv[])
{
    return runBrowserTest<UpdateShutdownTest>(argc, argv);
}
#include "tst_update_shutdown.moc"
