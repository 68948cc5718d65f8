#include "BrowserTestMain.h"
#include "PageServer.h"
#include "TestEnvironment.h"

#include "platform/BrowserView.h"
#include "shell/MainWindow.h"
#include "web/CommandBridge.h"
#include "web/WebPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <memory>

namespace {
// The maker's page: counts the mouse presses that reach it or its frame,
// and reports where a link inside its frame lies, as the frame tells it.
const QByteArray kMakerPage = "<!DOCTYPE html><body style=\"margin:0\">\n"
    "<script>window.presses = 0;\n"
    "document.addEventListener('mousedown', function() { ++window.presses; }, true);\n"
    "window.addEventListener('message', function(e) {\n"
    "  if (e.data === 'pressed') { ++window.presses; return; }\n"
    "  var f = document.getElementById('frame').getBoundingClientRect();\n"
    "  window.framedLink = [f.left + e.data[0], f.top + e.data[1]];\n"
    "});</script>\n"
    "%BODY%</body>";
// Forwards every press inside the frame to the parent, so clickAt sees clicks on framed links. It
// runs hostile() when told to, so "frame script" acts with the frame's own origin. It also posts
// the centre of #go, which the maker page turns into page coordinates in window.framedLink.
const QByteArray kFramePage = "<!DOCTYPE html><body style=\"margin:0\">%BODY%\n"
    "<script>document.addEventListener('mousedown', function() { parent.postMessage('pressed', '*'); }, true);\n"
    "window.addEventListener('message', function(e) { if (e.data === 'hostile') hostile(); });\n"
    "var go = document.getElementById('go');\n"
    "if (go) { var r = go.getBoundingClientRect(); parent.postMessage([r.left + r.width / 2, r.top + r.height / 2], '*'); }\n"
    "</script></body>";

// Returns an empty array while the log cannot be opened, so the contains checks simply stay false
// until it exists.
QByteArray logText(AppContext& context)
{
    QFile log(context.log().livePath());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

QVariant evaluate(BrowserView& browser, const QString& script)
{
    QVariant result;
    bool answered = false;
    // runJavaScript answers later, so the callback fills result and answered, and the wait spins
    // the event loop for up to 5 s; an invalid QVariant means no answer came.
    browser.runJavaScript(script, [&](const QVariant& value) {
        result = value;
        answered = true;
    });
    return QTest::qWaitFor([&] { return answered; }, 5000) ? result : QVariant();
}

// Where a point of the page lies, once the script yields one.
QPoint pagePoint(BrowserView& browser, const QString& script)
{
    QPoint point;
    // Retried for up to 10 s, because framedLink stays null until the frame has loaded and posted.
    // A point at exactly (0,0) reads as not found.
    const bool found = QTest::qWaitFor([&] {
        const QVariantList xy = evaluate(browser, script).toList();
        if (xy.size() == 2)
            point = QPoint(qRound(xy[0].toDouble()), qRound(xy[1].toDouble()));
        return !point.isNull();
    }, 10000);
    return found ? point : QPoint();
}

// A real click of the user: mouse events on the widget that receives them.
// The engine drops input until it has drawn the page, so the click is
// repeated until the page has felt the press.
bool clickAt(BrowserView& browser, const QString& target)
{
    // For "frame" the coordinates come from framedLink, as set by the maker page. For anything
    // else, the target is an element id and its centre is measured.
    const QString script = target == "frame"
        ? QStringLiteral("window.framedLink || null")
        : QStringLiteral("(function() { var r = document.getElementById('%1').getBoundingClientRect();"
                         " return [r.left + r.width / 2, r.top + r.height / 2]; })()").arg(target);
    const QPoint point = pagePoint(browser, script);
    // The press count before clicking is the baseline; a click counts as felt once window.presses
    // rises above it. With 20 attempts of 500 ms each, the loop gives up after about 10 s, and at
    // once if no point was found.
    const int before = evaluate(browser, "window.presses").toInt();
    for (int attempt = 0; attempt < 20 && !point.isNull(); ++attempt) {
        QTest::mouseClick(browser.inputWidget(), Qt::LeftButton, {}, point);
        if (QTest::qWaitFor([&] { return evaluate(browser, "window.presses").toInt() > before; }, 500))
            return true;
    }
    return false;
}

// A script of the page or of its frame, or the user's click on an element
// of the page ("frame": the link inside the frame).
bool act(BrowserView& browser, const QString& action)
{
    // A "page script" runs hostile() in the maker's page. A "frame script" posts 'hostile' into
    // the frame, so hostile() runs there. Both return true without waiting for any effect.
    if (action == "page script")
        browser.runJavaScript("hostile()");
    else if (action == "frame script")
        browser.runJavaScript("document.getElementById('frame').contentWindow.postMessage('hostile', '*')");
    else
        return clickAt(browser, action);
    return true;
}

bool showPage(WebPanel& panel, const QString& path)
{
    // The spy is made before navigating, so a fast load is not missed. Each pageLoaded carries the
    // URL and a success flag, and only a successful load of the same path (query ignored) ends the
    // wait.
    QSignalSpy loads(&panel, &WebPanel::pageLoaded);
    panel.navigateTo(path);
    return QTest::qWaitFor([&] {
        for (const QList<QVariant>& load : loads) {
            if (load[1].toBool() && load[0].toUrl().path() == path)
                return true;
        }
        return false;
    }, 20000);
}
}

// Pages of other servers, and scripts of the maker's pages, try to command
// the program or open the user's browser through the real browser engine.
class CommandOriginTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row, so every case gets fresh servers on new
    // ports.
    void init()
    {
        maker_ = std::make_unique<PageServer>(QHostAddress("127.0.0.1"));
        otherHost_ = std::make_unique<PageServer>(QHostAddress("127.0.0.2"));
        // Same address as the maker but a different port, so its pages are of another origin.
        otherPort_ = std::make_unique<PageServer>(QHostAddress("127.0.0.1"));
        QVERIFY(maker_->isListening() && otherHost_->isListening() && otherPort_->isListening());
    }

    void onlyTheMakersFramesAndClicksAct_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("action");
        // updates is the expected number of auto-update calls. opened is the one address the
        // opener should get (empty: none), and logged is a text the log must contain (empty: no
        // "Ignored" line at all).
        QTest::addColumn<int>("updates");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("logged");

        const QByteArray foreignFrame = "<iframe id=\"frame\" src=\"%OTHERHOST%/frame\" style=\"border:0;width:300px;height:60px\"></iframe>";
        // The message is cut before the port, because the other host's port changes with each run.
        const QString foreignCommand = "Ignored command tolvane://getnewversion: it came from a frame outside the maker's site (http://127.0.0.2:";
        const QString redirected = "Ignored command tolvane://getnewversion: it came through a redirect";
        const QString unclicked = "Ignored opening http://127.0.0.1:9/x.html in the browser: the user did not click for it";

        // Each foreignFrame row runs hostile code, or the user's click, in a frame served by
        // otherHost. None may update, and each must log the frame's origin.
        QTest::newRow("foreign frame: window.open") << foreignFrame
            << QByteArray("<script>function hostile() { window.open('tolvane://GETNEWVERSION'); }</script>") << "frame script" << 0 << ""
            << foreignCommand;
        QTest::newRow("foreign frame: target=_blank link clicked by script") << foreignFrame
            << QByteArray("<a id=\"x\" target=\"_blank\" href=\"tolvane://GETNEWVERSION\">x</a><script>function hostile() { document.getElementById('x').click(); }</script>")
            << "frame script" << 0 << "" << foreignCommand;
        QTest::newRow("foreign frame: form posted to _blank") << foreignFrame
            << QByteArray("<form id=\"f\" method=\"post\" target=\"_blank\" action=\"tolvane://GETNEWVERSION\"><input name=\"a\" value=\"1\"></form>"
                          "<script>function hostile() { document.getElementById('f').submit(); }</script>")
            << "frame script" << 0 << "" << foreignCommand;
        QTest::newRow("foreign frame: target=_top link clicked by the user") << foreignFrame
            << QByteArray("<a id=\"go\" target=\"_top\" href=\"tolvane://GETNEWVERSION\">update</a>") << "frame" << 0 << "" << foreignCommand;
        // The link leads to another server whose /redirect answers 302 with the update command,
        // which must be refused as redirected.
        QTest::newRow("link to another host redirecting to a command")
            << QByteArray("<a id=\"go\" href=\"%OTHERHOST%/redirect\">more</a>") << QByteArray() << "go" << 0 << "" << redirected;
        QTest::newRow("link to another port redirecting to a command")
            << QByteArray("<a id=\"go\" href=\"%OTHERPORT%/redirect\">more</a>") << QByteArray() << "go" << 0 << "" << redirected;
        // The action is empty here: the image starts loading with the page, so no click or script
        // is needed.
        QTest::newRow("image redirected to a command") << QByteArray("<img src=\"%OTHERHOST%/redirect\">") << QByteArray() << ""
            << 0 << "" << "Ignored command tolvane://getnewversion: a page asked for it as a resource";
        QTest::newRow("foreign frame: window.open of a new-window address") << foreignFrame
            << QByteArray("<script>function hostile() { window.open('tolvanenewwindow://http://127.0.0.1:9/x.html'); }</script>")
            << "frame script" << 0 << "" << unclicked;
        QTest::newRow("maker's script to a new-window address")
            << QByteArray("<script>function hostile() { location.href = 'tolvanenewwindow://http://127.0.0.1:9/x.html'; }</script>")
            << QByteArray() << "page script" << 0 << "" << unclicked;
        QTest::newRow("maker's script to an advert")
            << QByteArray("<script>function hostile() { location.href = 'http://127.0.0.1:9/map.html?da2180'; }</script>")
            << QByteArray() << "page script" << 0 << ""
            << "Ignored opening http://127.0.0.1:9/map.html?da2180 in the browser: the user did not click for it";
        QTest::newRow("clicked new-window link to a file")
            << QByteArray("<a id=\"go\" href=\"tolvanenewwindow://file:///etc/hostname\">file</a>") << QByteArray() << "go" << 0 << ""
            << "Ignored opening file:///etc/hostname in the browser: it is not a web address";

        // From here the rows expect success. Clicked links reach the opener with nothing logged,
        // while the maker's own script and a clicked link in the maker's frame each run one
        // update.
        QTest::newRow("clicked new-window link")
            << QByteArray("<a id=\"go\" href=\"tolvanenewwindow://http://127.0.0.1:9/news.html\">news</a>") << QByteArray() << "go" << 0
            << "http://127.0.0.1:9/news.html" << "";
        QTest::newRow("clicked advert opening a window")
            << QByteArray("<a id=\"go\" target=\"_blank\" href=\"http://127.0.0.1:9/map.html?da2180\">advert</a>") << QByteArray() << "go"
            << 0 << "http://127.0.0.1:9/map.html?da2180" << "";
        QTest::newRow("maker's script opens a command window")
            << QByteArray("<script>function hostile() { window.open('tolvane://GETNEWVERSION'); }</script>") << QByteArray()
            << "page script" << 1 << "" << "";
        QTest::newRow("maker's frame: target=_top link clicked by the user")
            << QByteArray("<iframe id=\"frame\" src=\"%MAKER%/frame\" style=\"border:0;width:300px;height:60px\"></iframe>")
            << QByteArray("<a id=\"go\" target=\"_top\" href=\"tolvane://GETNEWVERSION\">update</a>") << "frame" << 1 << "" << "";
    }

    void onlyTheMakersFramesAndClicksAct()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, frame);
        QFETCH(QString, action);
        QFETCH(int, updates);
        QFETCH(QString, opened);
        QFETCH(QString, logged);
        TestEnvironment env;
        env.seedNormalStart();
        publish(page, frame);
        auto window = env.startMainWindow(maker_->baseUrl());
        WebPanel& panel = *window->webPanel();
        int updatesRun = 0;
        // Counts how often the bridge calls auto-update.
        window->commandBridge().setAutoUpdate([&updatesRun] { ++updatesRun; });

        QElapsedTimer clock;
        clock.start();
        QVERIFY(showPage(panel, "/case"));
        if (!action.isEmpty()) {
            // Restarted after the page is shown, so the logged time runs from the action itself.
            clock.start();
            QVERIFY(act(*panel.browser(), action));
        }
        const QList<QUrl> expectedOpened = opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)};
        // All three expectations must hold at once within 20 s. On failure the log text is
        // printed.
        QVERIFY2(QTest::qWaitFor([&] {
            return updatesRun == updates && env.opener().opened() == expectedOpened
                && (logged.isEmpty() || logText(env.context()).contains(logged.toUtf8()));
        }, 20000), logText(env.context()).constData());
        qInfo("%s: ended after %lld ms", QTest::currentDataTag(), clock.elapsed());
        // A case that expects no log text must not log any ignored request either.
        QVERIFY(!logged.isEmpty() || !logText(env.context()).contains("Ignored"));
        // No hidden window a page opened stays behind.
        QTRY_COMPARE(panel.browser()->findChildren<QWebEnginePage*>(Qt::FindDirectChildrenOnly).size(), 1);
    }

    void aPageRepeatingRequestsCannotFillTheLog()
    {
        TestEnvironment env;
        env.seedNormalStart();
        // A hundred images each ask for a different command URL.
        publish("<script>for (var i = 0; i < 100; ++i) {"
                " var image = document.createElement('img'); image.src = 'tolvane://GETNEWVERSION/' + i;"
                " document.body.appendChild(image); }</script>", {});
        auto window = env.startMainWindow(maker_->baseUrl());
        int updatesRun = 0;
        window->commandBridge().setAutoUpdate([&updatesRun] { ++updatesRun; });
        QVERIFY(showPage(*window->webPanel(), "/case"));

        QVERIFY(QTest::qWaitFor([&] { return logText(env.context()).contains("Further ignored requests of this minute are not logged"); }, 20000));
        // The log keeps exactly 20 such lines before it notes that further ones are not logged,
        // and none of the requests runs an update.
        QCOMPARE(logText(env.context()).count("Ignored command tolvane://getnewversion/"), 20);
        QCOMPARE(updatesRun, 0);
    }

    // The engine must not add the slash that tells a command from a mere
    // link; the click that follows shows the first one was dealt with.
    void commandsWithoutTheirSlashDoNothing_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("obeyed");
        // Only the ACCEPTTERMS/ row has its trailing slash and is expected to be obeyed.
        QTest::newRow("ACCEPTTERMS") << "tolvane://ACCEPTTERMS" << false;
        QTest::newRow("FINISHFIRSTRUN") << "tolvane://FINISHFIRSTRUN" << false;
        QTest::newRow("LOCATESVQ") << "tolvane://LOCATESVQ" << false;
        QTest::newRow("ACCEPTTERMS/") << "tolvane://ACCEPTTERMS/" << true;
    }

    void commandsWithoutTheirSlashDoNothing()
    {
        QFETCH(QString, link);
        QFETCH(bool, obeyed);
        TestEnvironment env;
        // Without seedNormalStart the program starts in first-run state. The second link runs an
        // update, and since the clicks are handled in order, reaching one update means the first
        // link was dealt with.
        publish(QString("<a id=\"go\" href=\"%1\">command</a> <a id=\"next\" href=\"tolvane://GETNEWVERSION\">update</a>").arg(link).toUtf8(), {});
        // The prepared answer covers the single message box the test allows; unexpectedCount below
        // catches any other.
        env.dialogs().answerMessage(QMessageBox::Ok);
        auto window = env.startMainWindow(maker_->baseUrl());
        WebPanel& panel = *window->webPanel();
        int updatesRun = 0;
        window->commandBridge().setAutoUpdate([&updatesRun] { ++updatesRun; });
        QVERIFY(showPage(panel, "/case"));

        QVERIFY(clickAt(*panel.browser(), "go"));
        QVERIFY(clickAt(*panel.browser(), "next"));
        QVERIFY(QTest::qWaitFor([&] { return updatesRun == 1; }, 20000));
        // Only the obeyed ACCEPTTERMS/ ends first-run. In every row the window keeps its first-run
        // layout and FirstRun is not "No".
        QCOMPARE(env.context().firstRun, !obeyed);
        QVERIFY(window->inFirstRunLayout());
        QVERIFY(env.settings().get("Settings", "FirstRun") != "No");
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

private:
    void publish(const QByteArray& page, const QByteArray& frame)
    {
        auto fill = [this](QByteArray html) {
            return html.replace("%MAKER%", maker_->baseUrl().toEncoded())
                .replace("%OTHERHOST%", otherHost_->baseUrl().toEncoded())
                .replace("%OTHERPORT%", otherPort_->baseUrl().toEncoded());
        };
        maker_->setPage("/case", fill(QByteArray(kMakerPage).replace("%BODY%", page)));
        // Every server answers /frame and /redirect the same way, so the src placeholder alone
        // decides whose frame or redirect a case uses.
        for (PageServer* server : {maker_.get(), otherHost_.get(), otherPort_.get()}) {
            server->setPage("/frame", QByteArray(kFramePage).replace("%BODY%", frame));
            server->setRedirect("/redirect", "tolvane://GETNEWVERSION");
        }
    }

    std::unique_ptr<PageServer> maker_;
    std::unique_ptr<PageServer> otherHost_;
    std::unique_ptr<PageServer> otherPort_;
};

int main(int argc, char* argv[])
{
    return runBrowserTest<CommandOriginTest>(argc, argv);
}
#include "tst_command_origin.moc"
