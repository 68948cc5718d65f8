/*
 * Tests how encoder progress is read. EncoderProgress parses a percentage from a window title or
 * from a line of encoder output, and WindowTitles picks which of a process's windows to read. The
 * parsing and choosing rules are table-driven. The display tests start an X server through
 * XServer, point DISPLAY at it with ScopedEnvironment, and use XWindows to fake windows owned by a
 * sleep process, skipping when no server is available. The last test runs the SoundVQ test encoder
 * end to end and follows its title into the status window before cancelling.
 */
#include "EngineFixture.h"
#include "ScopedEnvironment.h"
#include "XServer.h"

#include "engine/BatchDriver.h"
#include "engine/EncoderProgress.h"
#include "shell/StatusWindow.h"
#include "platform/WindowTitles.h"
#include "shell/MainWindow.h"
#include "shell/RunPresenter.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace {
// Top-level windows made by the test on the current display, as another
// process would own them.
class XWindows {
public:
    // Connects to the display named by DISPLAY; the server discards the windows made here when
    // this connection closes.
    XWindows() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~XWindows() { xcb_disconnect(connection_); }

    // Makes a 50 × 20 window on the first screen's root and stamps the given process id into
    // _NET_WM_PID, so the window appears to belong to that process rather than to the test. The
    // title goes into WM_NAME as 8-bit STRING data. An unmapped window is not viewable, like a
    // hidden helper window.
    void create(quint32 processId, const QByteArray& title, bool mapped)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 50, 20, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
            1, &processId);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
            quint32(title.size()), title.constData());
        if (mapped)
            xcb_map_window(connection_, window);
        // Blocks until the server has handled these requests, so a lookup made right after sees
        // the window.
        sync();
    }

private:
    // Interns the name and frees the reply here; if the server gives no reply, XCB_ATOM_NONE is
    // returned.
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_,
            xcb_intern_atom(connection_, 0, quint16(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }
    // A round trip: its reply arrives only after every earlier request has been handled.
    void sync() { free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    xcb_connection_t* connection_;
};

}

class EncoderWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Pins the title rules. Only the first '%' is looked at, and two digits before it are read
    // even when more digits precede them, so 100 gives 0 and 1234 gives 34. A single digit counts
    // only at the start of a blank or '(' group, never at the very start of the title, and
    // anything else gives 0. The title is read through a 127-character buffer, so a '%' at the
    // 127th character counts and one at the 128th does not.
    void percentFromTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("percent");

        QTest::newRow("two digits") << "SoundVQ batch - song.wav (42%)" << 42;
        QTest::newRow("one digit after '('") << "SoundVQ batch - song.wav (7%)" << 7;
        QTest::newRow("100 reads as its last two digits") << "SoundVQ batch - song.wav (100%)" << 0;
        QTest::newRow("1234 reads as 34") << "at 1234%" << 34;
        QTest::newRow("only the first '%' counts") << "(42%) then (7%)" << 42;
        QTest::newRow("digit after a blank") << "Encoding 5%" << 5;
        QTest::newRow("blank and digit after '('") << "( 5%)" << 5;
        QTest::newRow("two digits at the very start") << "12% done" << 12;
        QTest::newRow("no percent sign") << "SoundVQ batch - song.wav" << 0;
        QTest::newRow("empty title") << "" << 0;
        QTest::newRow("'%' first") << "% done (42%)" << 0;
        QTest::newRow("'%' second") << "5% done" << 0;
        QTest::newRow("nothing between '(' and '%'") << "(%)" << 0;
        QTest::newRow("letters before '%'") << "(ab%)" << 0;
        QTest::newRow("a letter after '('") << "(x%)" << 0;
        QTest::newRow("negative") << "(-5%)" << 0;
        // 124 letters plus two digits put the '%' at the 127th character.
        QTest::newRow("'%' as the 127th character") << QString(124, 'a') + "42%" << 42;
        QTest::newRow("'%' beyond the 127 characters the buffer holds") << QString(125, 'a') + "42%" << 0;
    }

    void percentFromTitle()
    {
        QFETCH(QString, title);
        QFETCH(int, percent);
        QCOMPARE(EncoderProgress::percentFromTitle(title), percent);
    }

    // Tolvane's own encoder prints its progress; -1: the line tells nothing.
    void percentFromLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("percent");
        // Only lowercase "progress " followed by 0 to 100 and nothing more yields a value;
        // otherwise percentFromLine returns none, which the test turns into -1.
        QTest::newRow("start") << QByteArray("progress 0") << 0;
        QTest::newRow("midway") << QByteArray("progress 57") << 57;
        QTest::newRow("end") << QByteArray("progress 100") << 100;
        QTest::newRow("beyond the end") << QByteArray("progress 101") << -1;
        QTest::newRow("negative") << QByteArray("progress -1") << -1;
        QTest::newRow("another word") << QByteArray("Progress 5") << -1;
        QTest::newRow("no number") << QByteArray("progress ") << -1;
        QTest::newRow("trailing text") << QByteArray("progress 5%") << -1;
    }

    void percentFromLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, percent);
        QCOMPARE(EncoderProgress::percentFromLine(line).value_or(-1), percent);
    }

    // Each WindowInfo gives a process id, whether the window is viewable, and its title; the
    // minimised row sets a fourth value as well. Process 7 is the one looked up, and 99 stands for
    // another process.
    void windowSearch_data()
    {
        using Windows = QList<WindowTitles::WindowInfo>;
        QTest::addColumn<Windows>("windows");
        QTest::addColumn<QString>("title");
        const quint32 other = 99;

        QTest::newRow("hidden helper window first")
            << Windows{{7, false, "Default IME"}, {7, true, "SoundVQ batch - a.wav (35%)"}}
            << "SoundVQ batch - a.wav (35%)";
        // A viewable window with '%' beats an earlier hidden one that has '%', and the first such
        // viewable window beats later ones.
        QTest::newRow("several windows, the viewable one with '%' wins")
            << Windows{{7, true, "Encoder"}, {other, true, "Other (12%)"}, {7, false, "Hidden (5%)"},
                   {7, true, "Encoder (68%)"}, {7, true, "Second (99%)"}}
            << "Encoder (68%)";
        QTest::newRow("another process's window is never read")
            << Windows{{other, true, "Other (12%)"}} << "";
        QTest::newRow("no window of the process") << Windows{} << "";
        QTest::newRow("a window without a title first")
            << Windows{{7, true, ""}, {7, true, "Encoder (40%)"}} << "Encoder (40%)";
        // Without any '%', the first of the process's windows is returned even when it has no
        // title, which gives an empty string.
        QTest::newRow("no title anywhere: the first window") << Windows{{7, false, ""}, {7, true, ""}} << "";
        QTest::newRow("titles without '%': the first window")
            << Windows{{7, false, "Default IME"}, {7, true, "SoundVQ batch"}} << "Default IME";
        QTest::newRow("a minimised window's progress still counts")
            << Windows{{7, false, "Default IME"}, {7, false, "SoundVQ batch - a.wav (35%)", true}}
            << "SoundVQ batch - a.wav (35%)";
        // A hidden encoder's window is withdrawn, and keeps its progress.
        QTest::newRow("only a hidden window holds '%'")
            << Windows{{7, true, "Encoder"}, {7, false, "Hidden (5%)"}} << "Hidden (5%)";
    }

    void windowSearch()
    {
        QFETCH(QList<WindowTitles::WindowInfo>, windows);
        QFETCH(QString, title);
        QCOMPARE(WindowTitles::chooseTitle(windows, 7), title);
    }

    // Wine's layout on a real X server: a hidden helper window lies first,
    // the program's viewable window carries the progress.
    void windowSearchOnTheDisplay()
    {
        // Skipped when XServer could not provide a display.
        const XServer server;
        if (server.display().isEmpty())
            QSKIP("no Xvfb to put the windows on");
        ScopedEnvironment display;
        display.set("DISPLAY", server.display());
        // A sleep process stands in for the encoder; its pid is only stamped on the fake windows.
        QProcess owner;
        owner.start("sleep", {"30"});
        QVERIFY(owner.waitForStarted());
        const quint32 pid = quint32(owner.processId());
        XWindows windows;
        // The hidden helper comes first, then the mapped progress window.
        windows.create(pid, "Default IME", false);
        windows.create(pid, "SoundVQ batch - song.wav (35%)", true);
        QCOMPARE(WindowTitles::titleOfProcess(pid), QString("SoundVQ batch - song.wav (35%)"));
        // No window on this server carries pid + 1, so the result is empty.
        QCOMPARE(WindowTitles::titleOfProcess(pid + 1), QString());
        owner.kill();
        owner.waitForFinished();
    }

    void noDisplayNoTitle()
    {
        // DISPLAY is removed only for this scope.
        ScopedEnvironment none;
        none.unset("DISPLAY");
        QProcess sleeper;
        sleeper.start("sleep", {"5"});
        QVERIFY(sleeper.waitForStarted());
        QCOMPARE(WindowTitles::titleOfProcess(sleeper.processId()), QString());
        sleeper.kill();
        sleeper.waitForFinished();
    }

    // The SoundVQ test encoder's real X11 window: the title is found through
    // the encoder's process and its percentage reaches the status window.
    void progressFromTheEncoderWindow()
    {
        const XServer server;
        if (server.display().isEmpty())
            QSKIP("no Xvfb to show the encoder's window on");
        ScopedEnvironment display;
        display.set("DISPLAY", server.display());
        EngineFixture fixture(EngineFixture::Encoder::SoundVq);
        // The test encoder's step is set to 300 so its percentage can be caught between 20 and 90.
        qputenv("TOLVANE_TEST_ENCODER_STEP_MS", "300");
        QDir().mkpath(fixture.env().path("tmp"));
        // The run's temporary folder must exist before the run uses it.
        fixture.context().tempFolder = fixture.env().path("tmp");
        fixture.queue(fixture.makeWav("music/song.wav"));

        // A process with no window on this display gives an empty title.
        QProcess windowless;
        windowless.start("sleep", {"5"});
        QVERIFY(windowless.waitForStarted());
        QCOMPARE(WindowTitles::titleOfProcess(windowless.processId()), QString());
        windowless.kill();
        windowless.waitForFinished();

        fixture.startRun();
        QVERIFY(fixture.waitForEncoder());
        const qint64 encoder = fixture.encoderPid();
        QString title;
        // Polls for up to 10000 ms until the encoder's own title shows at least 20%.
        QTRY_VERIFY_WITH_TIMEOUT(
            EncoderProgress::percentFromTitle(title = WindowTitles::titleOfProcess(encoder)) >= 20, 10000);
        // Hold the encoder still so that its title cannot move on meanwhile.
        ::kill(pid_t(encoder), SIGSTOP);
        // Read again after stopping, since the title may have moved between the last poll and the
        // stop.
        title = WindowTitles::titleOfProcess(encoder);
        const int percent = EncoderProgress::percentFromTitle(title);
        QCOMPARE(title, "SoundVQ batch - song.wav (" + QString::number(percent) + "%)");
        // At least 20 because of the wait above; at most 90 shows the encoder was caught mid-run.
        QVERIFY2(percent >= 20 && percent <= 90, qPrintable(title));

        // The status window must come to show the same frozen percentage, both as text and on the
        // visible progress bar.
        StatusWindow& status = *fixture.window().runPresenter().statusWindow();
        QTRY_COMPARE(status.lblStatusText->text(), QString::number(percent) + "% complete...");
        QCOMPARE(status.pgbProgress->value(), percent);
        QVERIFY(status.pgbProgress->isVisible());

        // Cancelling the stopped encoder must still end it: no encoder process remains, its window
        // is gone, and no VQF is written.
        fixture.window().batchDriver().cancel();
        fixture.runToEnd();
        QVERIFY(fixture.encoderProcesses().isEmpty());
        QCOMPARE(WindowTitles::titleOfProcess(encoder), QString());
        QVERIFY(!QFile::exists(fixture.env().path("music/song.vqf")));
        QCOMPARE(fixture.env().dialogs().unexpectedCount(), 0);
    }
};

QTEST_MAIN(EncoderWindowTest)
#include "tst_encoder_window.moc"
