/*
 * Checks, under a real X window manager, that the main window's framed outer geometry is stored on
 * close and comes back unchanged on later starts, and that a stored placement off the screen or
 * larger than it is pulled back inside the available area. Helpers read the stored placement back
 * from the test environment's settings, once as raw strings and once converted to pixels. settle
 * waits for the manager to stop moving the window before any geometry is read. Each test starts
 * the window through TestEnvironment, then closes and resets it so the placement is written before
 * it is compared.
 */
#include "TestEnvironment.h"

#include "shell/MainWindow.h"

#include <QLocale>
#include <QScreen>
#include <QTest>

#include <memory>

// Runs under a window manager (with_window_manager.sh): the window gets a
// frame, and the manager reports it only after the window is mapped.
namespace {
// Order matters: placementOffTheScreenComesBackInside saves each row's values by index into this
// list, so a four-value row sets left, top, width and height and leaves MainState as it was.
const QStringList kPlacementKeys = {"MainLeft", "MainTop", "MainWidth", "MainHeight", "MainState"};

// Raw strings let the repeated-start loop compare every stored value, MainState included, exactly
// as written rather than after rounding to pixels.
QStringList storedPlacement(TestEnvironment& env)
{
    QStringList values;
    for (const QString& key : kPlacementKeys)
        values.append(env.settings().get("Windows", key));
    return values;
}

// Stored values are fifteen times the pixel size, so dividing by 15 and rounding gives pixels; for
// example, a MainLeft of 2055 gives 137, the x that the moved row expects.
QRect storedOuterPixels(TestEnvironment& env)
{
    const auto pixels = [&env](const char* key) {
        return qRound(env.settings().get("Windows", QLatin1String(key)).toDouble() / 15);
    };
    return QRect(pixels("MainLeft"), pixels("MainTop"), pixels("MainWidth"), pixels("MainHeight"));
}

// Waits until the window manager has framed the window and nothing moves
// any more.
bool settle(QWidget& window)
{
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QRect last;
    int quiet = 0;
    // Polls every 100 ms for up to 60 rounds and stops once the frame geometry has stayed the same
    // for three polls in a row; the first poll compares against an empty QRect, so three further
    // identical polls are still needed.
    for (int i = 0; i < 60 && quiet < 3; ++i) {
        QTest::qWait(100);
        quiet = window.frameGeometry() == last ? quiet + 1 : 0;
        last = window.frameGeometry();
    }
    // False means the window was still moving when the wait ran out, which every caller treats as
    // a failure.
    return quiet >= 3;
}
}

class PlacementTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Three ways the first start can end: untouched, moved to 137,91 and resized to 850x610, or
    // maximized; the test body compares this column against the literal strings "move" and
    // "maximize".
    void fiveStartsGiveOnePlacement_data()
    {
        QTest::addColumn<QString>("firstStart");
        QTest::newRow("as it came") << "";
        QTest::newRow("moved and resized") << "move";
        QTest::newRow("maximized") << "maximize";
    }

    void fiveStartsGiveOnePlacement()
    {
        QFETCH(QString, firstStart);
        // Fails rather than skips on any other platform, because a frame drawn by a window manager
        // is what the test measures.
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "needs an X display with a window manager");
        TestEnvironment env;
        env.seedNormalStart();

        auto window = env.startMainWindow();
        QVERIFY(settle(*window));
        // If the frame equalled the inner geometry, no manager decorated the window, and every
        // later comparison of outer geometry would prove nothing.
        QVERIFY2(window->frameGeometry() != window->geometry(), "the window manager drew no frame");
        if (firstStart == "move") {
            window->move(137, 91);
            window->resize(850, 610);
            QVERIFY(settle(*window));
        }
        // Captured before maximizing: the stored left, top, width and height must match this
        // normal placement even when the window closes maximized.
        const QRect normalOuter = window->frameGeometry();
        if (firstStart == "maximize") {
            window->showMaximized();
            QTRY_VERIFY(window->isMaximized());
            QVERIFY(settle(*window));
        }
        const QRect firstOuter = window->frameGeometry();
        window->close();
        window.reset();
        // Kept as the reference that each of the four later starts must leave exactly as it is.
        const QStringList stored = storedPlacement(env);
        QCOMPARE(storedOuterPixels(env), normalOuter);
        if (firstStart == "move")
            QCOMPARE(storedOuterPixels(env).topLeft(), QPoint(137, 91));

        // Starts two to five must reproduce the first start's placement and write back identical
        // values, so any rounding drift or frame offset would build up and show here.
        for (int start = 2; start <= 5; ++start) {
            window = env.startMainWindow();
            QVERIFY(settle(*window));
            QCOMPARE(window->isMaximized(), firstStart == "maximize");
            // A maximized window covers the screen whatever frame the manager
            // gives it then; Qt reports that frame with the margins it last
            // knew, which differ between a window maximized after it was
            // shown and one shown maximized.
            if (firstStart != "maximize")
                QCOMPARE(window->frameGeometry(), firstOuter);
            window->close();
            window.reset();
            QCOMPARE(storedPlacement(env), stored);
        }
    }

    // Stored values are fifteen times pixels: -45000 is 3000 pixels above and left of the origin,
    // 450000 is 30000 pixels away, and 12000 by 9000 is an 800x600 window.
    void placementOffTheScreenComesBackInside_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("above and left of the screen") << QStringList{"-45000", "-45000", "12000", "9000"};
        QTest::newRow("below and right of the screen") << QStringList{"450000", "450000", "12000", "9000"};
        QTest::newRow("larger than the screen") << QStringList{"0", "0", "450000", "450000"};
    }

    void placementOffTheScreenComesBackInside()
    {
        QFETCH(QStringList, stored);
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "needs an X display with a window manager");
        TestEnvironment env;
        env.seedNormalStart();
        // Only as many keys as the row has values are written, taken in kPlacementKeys order.
        for (int i = 0; i < stored.size(); ++i)
            env.settings().save("Windows", kPlacementKeys[i], stored[i]);
        auto window = env.startMainWindow();
        QVERIFY(settle(*window));
        const QRect available = window->screen()->availableGeometry();
        // On failure, the message prints the frame the window ended up with, as x,y widthxheight.
        QVERIFY2(available.contains(window->frameGeometry()),
            qPrintable(QString("%1,%2 %3x%4").arg(window->frameGeometry().x()).arg(window->frameGeometry().y())
                           .arg(window->frameGeometry().width()).arg(window->frameGeometry().height())));
    }
};

QTEST_MAIN(PlacementTest)
#include "tst_placement.moc"
