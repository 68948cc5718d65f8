/*
 * Tests the main window's web panel against a local SiteServer that serves the maker's pages,
 * using a fresh TestEnvironment for each test. The first-run path is followed through its pages:
 * accepting the terms, locating an encoder, and finishing. Afterwards the tests check the
 * settings, the layout and the list's column widths, and check what the pages say about the
 * encoder. Other tests cover the welcome page's update link with a failing download, and the
 * bridge's decide on hand-made navigations. They also cover the hidden panel without a connection,
 * the advert timers' minute count, the menu and label links, and how a failing desktop opener is
 * reported.
 */
#include "BrowserTestMain.h"
#include "TestEnvironment.h"

#include "SiteServer.h"
#include "shell/MessageWindow.h"
#include "platform/BrowserView.h"
#include "queue/QueueList.h"
#include "queue/TagEditor.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "update/UpdateStatusWindow.h"
#include "web/CommandBridge.h"
#include "web/WebPanel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
std::unique_ptr<MainWindow> start(TestEnvironment& env, const QUrl& siteBase)
{
    return env.startMainWindow(siteBase);
}

QString pathAndQuery(const QUrl& url)
{
    // Joins path and query so a waited-for address such as
    // "/tolvane/welcome.php3?version=0.4&xcnt=0" is compared whole.
    return url.path() + (url.hasQuery() ? "?" + url.query() : QString());
}

// Waits for the panel to finish loading the page it was pointed at.
bool waitForPage(WebPanel& panel, const QString& expected)
{
    return QTest::qWaitFor([&] {
        // The browser must exist, be on the expected path and query, and be shown by the panel.
        // The wait lasts up to 20 s.
        return panel.browser() && pathAndQuery(panel.browser()->url()) == expected && panel.browserShown();
    }, 20000);
}

// Follows a link of the shown page and waits until the page it leads to
// has loaded.
bool follow(WebPanel& panel, const QString& id, const QString& expected)
{
    QSignalSpy loads(&panel, &WebPanel::pageLoaded);
    // The click comes from a script, not the mouse. The spy above was made first, so even a quick
    // load is recorded, and only a successful load of the exact path and query ends the wait.
    panel.browser()->runJavaScript("document.getElementById('" + id + "').click();");
    return QTest::qWaitFor([&] {
        for (const QList<QVariant>& load : loads) {
            if (load[1].toBool() && pathAndQuery(load[0].toUrl()) == expected)
                return true;
        }
        return false;
    }, 20000);
}

// What the shown page says, hidden parts left out.
QString pageText(WebPanel& panel)
{
    QString text;
    bool done = false;
    // innerText leaves out elements that are not rendered, so hidden text on the page never
    // matches.
    panel.browser()->runJavaScript("document.body.innerText", [&](const QVariant& result) {
        text = result.toString();
        done = true;
    });
    // "(no answer)" after 10 s, so text checks fail with a readable message instead of an empty
    // string.
    return QTest::qWaitFor([&] { return done; }, 10000) ? text : QString("(no answer)");
}

quint16 closedPort()
{
    // Takes a free localhost port and returns it once the probe is closed. Nothing listens there
    // afterwards, so connecting to it is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}
}

class WebPanelTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A fixed locale keeps locale-dependent text the same on every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        site_ = std::make_unique<SiteServer>();
        QVERIFY(site_->listen(QHostAddress::LocalHost));
    }

    void firstRunIsCompletedThroughThePages_data()
    {
        QTest::addColumn<bool>("soundVqInstalled");
        QTest::newRow("no SoundVQ encoder") << false;
        QTest::newRow("SoundVQ at its standard place") << true;
    }

    void firstRunIsCompletedThroughThePages()
    {
        QFETCH(bool, soundVqInstalled);
        TestEnvironment env;
        if (soundVqInstalled)
            env.installSoundVqAtDefaultLocation();
        env.dialogs().answerMessage(QMessageBox::Ok);
        auto window = start(env, site_->baseUrl());
        WebPanel& panel = *window->webPanel();
        // Without seedNormalStart the program starts in first run, on its first page.
        QVERIFY(waitForPage(panel, "/tolvane/firstrun.php3"));
        // Keys go to the pages, not to a tag field.
        QVERIFY(!window->tagEditor()->txtTitle->isEnabled());
        QVERIFY(window->focusWidget() != window->tagEditor()->txtTitle);

        // The svq query is "1" when an encoder was found at the standard place and empty
        // otherwise.
        const QString second = QString("/tolvane/firstrun2.php3?svq=") + (soundVqInstalled ? "1" : "");
        QVERIFY(follow(panel, "accept", second));
        QVERIFY(!env.context().firstRun);

        const QString located = env.writeFile("elsewhere/SVQbatch.exe", "MZ");
        // The locate link opens a file dialog, answered with the file written above. The chosen
        // path is saved and the same second page is shown again.
        env.dialogs().answerFiles(QStringList{located});
        QVERIFY(follow(panel, "locate", second));
        QCOMPARE(env.settings().get("Settings", "svqbatchpath"), located);

        // Finishing leads to the welcome page with xcnt=0, leaves first-run layout and starts the
        // advert and startup timers.
        QVERIFY(follow(panel, "finish", "/tolvane/welcome.php3?version=0.4&xcnt=0"));
        QCOMPARE(env.settings().get("Settings", "FirstRun"), QString("No"));
        QVERIFY(!window->inFirstRunLayout());
        QVERIFY(window->programFrame()->isVisible());
        QVERIFY(panel.tmrAd().isActive());
        QVERIFY(panel.tmrStartup().isActive());
        // Without VQenc.exe a fresh account is on Tolvane's own encoder,
        // unless a SoundVQ encoder was found.
        QCOMPARE(env.context().useEncoder, soundVqInstalled ? EncoderKind::SoundVq : EncoderKind::Own);
        // UseEncoder is saved as "1" for the soundVqInstalled case and as "2" for the program's
        // own encoder.
        QCOMPARE(env.settings().get("Settings", "UseEncoder"), QString(soundVqInstalled ? "1" : "2"));
        QVERIFY(window->tagEditor()->txtArtist->isVisible());
        QVERIFY(window->tagEditor()->txtTitle->isEnabled());

        // The list was hidden when its columns were made: their widths come
        // from its real width once it shows.
        const QueueList& list = *window->lvwFiles();
        QVERIFY(list.width() > 300);
        // Each width is a fixed fraction of the list's width; for a list 800 wide that gives 240,
        // 52 and 88.
        QCOMPARE(list.header()->sectionSize(0), qRound(0.3 * list.width()));
        QCOMPARE(list.header()->sectionSize(1), qRound(0.065 * list.width()));
        QCOMPARE(list.header()->sectionSize(4), qRound(0.11 * list.width()));
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    // The maker's pages cannot see the computer: the program tells them
    // which encoder it will use, whether Tolvane's own can run, whether
    // VQenc.exe is there and which folders it may go to.
    void firstRunPagesSayWhichEncoderIsUsed_data()
    {
        // encoderAt is where a VQenc.exe is written (empty: nowhere), and ownEncoder false damages
        // the tables file. chosen presets UseEncoder, says is the text the second page must show
        // (with %1 replaced by the encoder's path), and ready is whether the welcome page says all
        // is set.
        QTest::addColumn<QString>("encoderAt");
        QTest::addColumn<bool>("ownEncoder");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("says");
        QTest::addColumn<bool>("ready");
        const QString own = "Tolvane will use its own TwinVQ encoder, which comes with Tolvane";
        const QString ntt = "Tolvane found the NTT encoder VQenc.exe at %1";
        QTest::newRow("no VQenc.exe") << QString() << true << QString() << own << true;
        QTest::newRow("no VQenc.exe, own encoder damaged") << QString() << false << QString()
                                                           << "Tolvane would use its own TwinVQ encoder, but it cannot run: "
                                                           << false;
        // UseEncoder 0 with no VQenc.exe: the page must say the encoder is missing and list where
        // to put a copy.
        QTest::newRow("NTT chosen, no VQenc.exe") << QString() << true << "0" << "does not come with Tolvane" << false;
        QTest::newRow("in the program folder") << "program/VQenc.exe" << true << QString() << ntt << true;
        QTest::newRow("in the user's folder") << "data/VQenc.exe" << true << QString() << ntt << true;
    }

    void firstRunPagesSayWhichEncoderIsUsed()
    {
        QFETCH(QString, encoderAt);
        QFETCH(bool, ownEncoder);
        QFETCH(QString, chosen);
        QFETCH(QString, says);
        QFETCH(bool, ready);
        TestEnvironment env;
        const QString encoder = encoderAt.isEmpty() ? QString() : env.writeFile(encoderAt, "MZ");
        env.installOwnEncoder();
        if (!ownEncoder)
            env.writeFile("program/twinvq-tables.bin", "not the tables");
        if (!chosen.isEmpty())
            env.settings().save("Settings", "UseEncoder", chosen);
        env.dialogs().answerMessage(QMessageBox::Ok);
        auto window = start(env, site_->baseUrl());
        WebPanel& panel = *window->webPanel();
        QVERIFY(waitForPage(panel, "/tolvane/firstrun.php3"));

        QVERIFY(follow(panel, "accept", "/tolvane/firstrun2.php3?svq="));
        const QString second = pageText(panel);
        // The page must not mention that system folder.
        QVERIFY2(!second.contains("/usr/lib/tolvane"), qPrintable(second));
        QVERIFY2(second.contains(says.arg(encoder)), qPrintable(second));
        const bool nttMissing = says.contains("does not come");
        QCOMPARE(second.contains("put your copy"), nttMissing);
        if (nttMissing)
            QVERIFY2(second.contains(env.programFolder() + "\n") && second.contains(env.path("data")), qPrintable(second));

        QVERIFY(follow(panel, "finish", "/tolvane/welcome.php3?version=0.4&xcnt=0"));
        const QString welcome = pageText(panel);
        QCOMPARE(welcome.contains("You are all set!"), ready);
        QCOMPARE(welcome.contains("One step left"), !ready);
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    void updateLinkOfTheWelcomePageRunsTheUpdate()
    {
        TestEnvironment env;
        env.seedNormalStart();
        // The update file points its download at a closed local port, so fetching the update fails
        // with a refused connection.
        env.writeFile("updates/update.ini", "[update]\nversion=0.5\nquestion=exe\nfiles=ftp://127.0.0.1:"
                + QByteArray::number(closedPort()) + "/pub/tolvane-update.exe\n");
        site_->setUpdatesFolder(env.path("updates"));
        auto window = start(env, site_->baseUrl());
        WebPanel& panel = *window->webPanel();
        QVERIFY(waitForPage(panel, "/tolvane/welcome.php3?version=0.4&xcnt=1"));

        panel.browser()->runJavaScript("document.getElementById('update').click();");
        UpdateStatusWindow* updateWindow = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            updateWindow = window->findChild<UpdateStatusWindow*>("frmUpdateStatus");
            return updateWindow && updateWindow->okButton()->isEnabled();
        }, 20000));
        QCOMPARE(site_->lastUpdateFragment(), QString("exe_tst_web_panel"));
        QCOMPARE(updateWindow->status(), QString("Cannot run updater... please update manually!"));
        QCOMPARE(panel.behindLabel()->text(), QString("Autoupdate in progress... please wait patiently!"));
        QVERIFY(panel.behindLabel()->isVisible());

        // The window says that it failed, the message window why.
        QString why;
        // Set up before OK is clicked, because clicking it shows the message window. The callback
        // keeps the window's text and accepts it.
        env.dialogs().answerDialog([&why](QDialog& dialog) {
            why = static_cast<MessageWindow&>(dialog).text();
            return int(QDialog::Accepted);
        });
        updateWindow->okButton()->click();
        // Once the message is closed, the browser shows again.
        QVERIFY(QTest::qWaitFor([&] { return panel.browser()->isVisible(); }, 5000));
        QVERIFY2(why.contains("Auto-update could not download ftp://127.0.0.1:") && why.contains("Connection refused"),
            qPrintable(why));
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    void commandEdgeCases()
    {
        TestEnvironment env;
        env.seedNormalStart();
        auto window = start(env, site_->baseUrl());
        CommandBridge& bridge = window->commandBridge();
        int updates = 0;
        bridge.setAutoUpdate([&updates] { ++updates; });
        const QUrl maker = site_->baseUrl();
        const QUrl foreign("http://127.0.0.2:8080");
        auto asked = [](const char* url, const QUrl& from) {
            // A Request navigation from the given origin.
            return BrowserView::Navigation{QUrl(url), BrowserView::Navigation::Kind::Request, from, true};
        };

        // decide returns false for every command or address the bridge takes over or refuses. It
        // returns true only for the two plain addresses the panel may load itself.
        QVERIFY(!bridge.decide(asked("tolvane://ACCEPTTERMS", maker)));
        QVERIFY(!bridge.decide(asked("tolvane://GETNEWVERSION/now", maker)));
        QVERIFY(!bridge.decide(asked("tolvane://GETNEWVERSION", foreign)));
        QVERIFY(!bridge.decide(asked("tolvanenewwindow://tolvane://GETNEWVERSION", maker)));
        QVERIFY(bridge.decide(asked("http://127.0.0.1:9/map.html", maker)));
        QVERIFY(!bridge.decide(asked("http://127.0.0.1:9/map.html?da2180", maker)));
        QVERIFY(!bridge.decide(asked("tolvanenewwindow://http://127.0.0.1:9/news.html", maker)));
        QVERIFY(bridge.decide(asked("http://127.0.0.1:9/plain.html", maker)));
        // Lets queued work run before counting. Two updates are expected, the advert and
        // new-window addresses are handed to the opener in that order, and the foreign origin is
        // logged.
        QTest::qWait(50);

        QCOMPARE(updates, 2);
        QVERIFY(!env.context().firstRun);
        QCOMPARE(env.opener().opened(), (QList<QUrl>{QUrl("http://127.0.0.1:9/map.html?da2180"), QUrl("http://127.0.0.1:9/news.html")}));
        QVERIFY(env.context().log().logExists());
        QFile log(env.context().log().livePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Ignored command tolvane://getnewversion: it came from a frame outside the maker's site (http://127.0.0.2:8080)"));
    }

    void panelStaysHiddenUntilAPageLoads()
    {
        TestEnvironment env;
        env.seedNormalStart();
        // Nothing listens on that port, so the load fails. After 1.5 s the panel still hides the
        // browser and shows the connection text.
        auto window = start(env, QUrl("http://127.0.0.1:" + QString::number(closedPort())));
        WebPanel& panel = *window->webPanel();
        QVERIFY(QTest::qWaitFor([&] { return panel.browser() && !panel.browser()->url().isEmpty(); }, 10000));
        QTest::qWait(1500);
        QVERIFY(!panel.browserShown());
        QVERIFY(panel.behindLabel()->isVisible());
        QCOMPARE(panel.behindLabel()->text(), QString("Trying to find an internet connection.."));

        // Pointing the panel at the running site and navigating shows the browser.
        panel.setSiteBase(site_->baseUrl());
        panel.navigateTo("/tolvane/wherelabels.php3");
        QVERIFY(waitForPage(panel, "/tolvane/wherelabels.php3"));
        QVERIFY(panel.browser()->isVisible());
    }

    void advertsRotateEverySixthMinute()
    {
        TestEnvironment env;
        env.seedNormalStart();
        auto window = start(env, QUrl());
        WebPanel& panel = *window->webPanel();
        QCOMPARE(panel.tmrStartup().interval(), 60000);
        QCOMPARE(panel.tmrAd().interval(), 60000); // the welcome page reset it
        const QString advert = "/tolvane/ad.php3?version=0.4";

        // The startup tick loads the advert at once and stops the startup timer.
        panel.tmrStartupTick();
        QCOMPARE(pathAndQuery(panel.requestedUrl()), advert);
        QVERIFY(!panel.tmrStartup().isActive());

        panel.navigateTo("/tolvane/wherelabels.php3");
        // Five ad ticks only count minutes 1 to 5, leaving the shown page. The sixth loads the
        // advert and resets the count to 0.
        for (int minute = 1; minute <= 5; ++minute) {
            panel.tmrAdTick();
            QCOMPARE(panel.adMinutes(), quint8(minute));
        }
        QCOMPARE(pathAndQuery(panel.requestedUrl()), QString("/tolvane/wherelabels.php3"));
        panel.tmrAdTick();
        QCOMPARE(pathAndQuery(panel.requestedUrl()), advert);
        QCOMPARE(panel.adMinutes(), quint8(0));

        panel.tmrAdTick();
        panel.tmrAdTick();
        // Navigating resets the count after two ticks, and the interval stays at a minute.
        panel.navigateTo("/tolvane/wherelabels.php3");
        QCOMPARE(panel.adMinutes(), quint8(0));
        QCOMPARE(panel.tmrAd().interval(), 60000);
    }

    // The tick only starts the advert's load, letting nothing else run in
    // its middle; the page arrives later and is shown.
    void advertLoadsAfterItsTick()
    {
        TestEnvironment env;
        env.seedNormalStart();
        auto window = start(env, site_->baseUrl());
        WebPanel& panel = *window->webPanel();
        QVERIFY(waitForPage(panel, "/tolvane/welcome.php3?version=0.4&xcnt=1"));

        bool ranInTheTick = false;
        // A zero-delay timer runs only when the event loop turns, so ranInTheTick still false
        // shows the tick did not spin the loop.
        QTimer::singleShot(0, &panel, [&ranInTheTick] { ranInTheTick = true; });
        panel.tmrStartupTick();
        QVERIFY(!ranInTheTick);
        QVERIFY(waitForPage(panel, "/tolvane/ad.php3?version=0.4"));
        QVERIFY(panel.browser()->isVisible());
    }

    void menuAndLabelLinksOpenTheMakersPages()
    {
        TestEnvironment env;
        env.seedNormalStart();
        // The label link shows with the NTT encoder, which drops those tags.
        env.settings().save("Settings", "UseEncoder", "0");
        auto window = start(env, QUrl("http://127.0.0.1:9"));
        // Each menu action hands its address under the site base to the opener, in the order
        // triggered.
        for (const char* name : {"mnuWebBrellis", "mnuWebDL", "mnuWebForum"})
            window->findChild<QAction*>(name)->trigger();
        QCOMPARE(env.opener().opened(), (QList<QUrl>{QUrl("http://127.0.0.1:9/"), QUrl("http://127.0.0.1:9/software/"),
                                          QUrl("http://127.0.0.1:9/bbs/")}));
        QLabel* where = window->tagEditor()->lblWhere;
        QVERIFY(where->isVisible());
        // The label's link loads the wherelabels page in the panel instead of the opener.
        QTest::mouseClick(where, Qt::LeftButton);
        QCOMPARE(pathAndQuery(window->webPanel()->requestedUrl()), QString("/tolvane/wherelabels.php3"));
    }

    // The Web menu hands its address to the desktop's opener; when that
    // cannot be started or finds no browser, the user gets the address.
    void failingOpenerNamesTheAddress_data()
    {
        // A shell line ending the opener script, where exit 3 stands for no browser found.
        QTest::addColumn<QString>("opener"); // empty: none on the path
        QTest::addColumn<bool>("reported");
        QTest::newRow("a browser was started") << "exit 0" << false;
        QTest::newRow("no browser found") << "exit 3" << true;
        QTest::newRow("no opener") << QString() << true;
    }

    void failingOpenerNamesTheAddress()
    {
        QFETCH(QString, opener);
        QFETCH(bool, reported);
        TestEnvironment env;
        env.useDesktopOpener();
        env.seedNormalStart();
        QDir().mkpath(env.path("bin"));
        if (!opener.isEmpty()) {
            // The script writes its first argument to bin/xdg-open.url and then ends with the
            // row's exit code.
            const QString script = env.writeFile("bin/xdg-open", "#!/bin/sh\necho \"$1\" > \"$0.url\"\n" + opener.toUtf8() + "\n");
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // PATH holds only bin, so the opener found, if any, is this script.
        env.variables().set("PATH", QFile::encodeName(env.path("bin")));
        auto window = start(env, QUrl("http://127.0.0.1:9"));
        // The message answer is prepared only when a report is expected, so any other dialog shows
        // up in unexpectedCount.
        if (reported)
            env.dialogs().answerMessage(QMessageBox::Ok);

        window->findChild<QAction*>("mnuWebDL")->trigger();
        if (reported) {
            QVERIFY(QTest::qWaitFor([&] { return !env.dialogs().shown().isEmpty(); }, 10000));
            QCOMPARE(env.dialogs().shown().size(), 1);
            QCOMPARE(env.dialogs().shown()[0].kind, QString("message"));
            // The address stands in a paragraph of its own in the message.
            QVERIFY2(env.dialogs().shown()[0].text.contains("\n\nhttp://127.0.0.1:9/software/\n\n"),
                qPrintable(env.dialogs().shown()[0].text));
        } else {
            QVERIFY(QTest::qWaitFor([&] { return QFile::exists(env.path("bin/xdg-open.url")); }, 10000));
            // A short wait so that a dialog shown late would still be caught.
            QTest::qWait(200);
            QVERIFY(env.dialogs().shown().isEmpty());
        }
        if (!opener.isEmpty()) {
            QFile passed(env.path("bin/xdg-open.url"));
            QVERIFY(passed.open(QIODevice::ReadOnly));
            // The opener got exactly the menu's address.
            QCOMPARE(passed.readAll(), QByteArray("http://127.0.0.1:9/software/\n"));
        }
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

private:
    std::unique_ptr<SiteServer> site_;
};

int main(int argc, char* argv[])
{
    return runBrowserTest<WebPanelTest>(argc, argv);
}
#include "tst_web_panel.moc"
