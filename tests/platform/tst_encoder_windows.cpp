// The encoder's windows under a window manager, on an X display of the
// test's own (see tests/shell/with_window_manager.sh): the SoundVQ test
// encoder, native and built as a Windows program run through wine, shows its
// progress window or keeps it minimised as asked, and the keyboard focus
// stays with the window that had it.

#include "ScopedEnvironment.h"
#include "TestWav.h"

#include "platform/EncoderProcess.h"
#include "platform/ProcessGroup.h"
#include "platform/WindowTitles.h"
#include "platform/XDisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <optional>

#include <xcb/xcb.h>

namespace {
// How long a window the encoder was not to show is watched after it exists.
constexpr int kWatchMs = 3000;
constexpr int kPollMs = 50;
// A wine prefix that is still to be set up takes its time on the first run.
constexpr int kAppearTimeoutMs = 240000;

QString encoderFolder()
{
    return qEnvironmentVariable("TOLVANE_TEST_ENCODERS");
}

QString windowsEncoder()
{
    const QString program = encoderFolder() + "/windows/test_svq_encoder.exe";
    return QFile::exists(program) ? program : QString();
}

// A window of the test's own that holds the keyboard focus, as the user's
// window would while the encoder starts.
class UserWindow {
public:
    UserWindow() : connection_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 200, 100, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 4, "user");
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }
    ~UserWindow() { xcb_disconnect(connection_); }

    // Waits until the window manager shows the window, then focuses it.
    bool takeFocus()
    {
        if (!QTest::qWaitFor([this] { return viewable(); }, 5000))
            return false;
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
        xcb_flush(connection_);
        return QTest::qWaitFor([this] { return hasFocus(); }, 5000);
    }

    bool hasFocus() const
    {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        const bool focused = reply && reply->focus == window_;
        free(reply);
        return focused;
    }

private:
    bool viewable() const
    {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window_), nullptr);
        const bool mapped = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        free(reply);
        return mapped;
    }

    xcb_connection_t* connection_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
};

// The encoder's progress window as the display has it; several when the
// encoder had more than one.
struct ProgressWindows {
    bool exist = false;
    bool viewable = false;
    bool iconic = false;
};

ProgressWindows progressWindowsOf(const EncoderProcess& encoder)
{
    ProgressWindows found;
    for (const XWindowInfo& window : XDisplay().windowsOf(ProcessGroup(encoder.processId()).windowOwners())) {
        if (!window.title.contains('%'))
            continue;
        found.exist = true;
        found.viewable = found.viewable || window.viewable;
        found.iconic = found.iconic || window.iconic;
    }
    return found;
}

int runWineServer(const QStringList& arguments)
{
    return QProcess::execute(QStandardPaths::findExecutable("wineserver"), arguments);
}
}

class EncoderWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("runs on a display of its own under a window manager");
        QVERIFY(home_.isValid());
        QVERIFY(QDir(home_.path()).mkpath("tmp"));
        QFile wav(home_.filePath("song.wav"));
        QVERIFY(wav.open(QIODevice::WriteOnly));
        wav.write(TestWav::toneWav(2, 44100, TestWav::Sample::Int16, 1.0));
        wav.close();
        environment_.emplace();
        environment_->set("HOME", home_.path().toUtf8());
        environment_->set("TMPDIR", home_.filePath("tmp").toUtf8());
        environment_->set("WINEPREFIX", home_.filePath("wine prefix").toUtf8());
    }

    void cleanupTestCase()
    {
        // Wine's server writes the prefix's registry as it ends; it must be
        // gone before the prefix is removed.
        if (environment_ && !QStandardPaths::findExecutable("wineserver").isEmpty()) {
            runWineServer({"-k"});
            runWineServer({"-w"});
        }
        environment_.reset();
    }

    void windowFollowsTheSetting_data()
    {
        QTest::addColumn<bool>("wine");
        QTest::addColumn<bool>("show");
        QTest::addColumn<bool>("ticks");
        // The first wine row sets the prefix up on the way.
        QTest::newRow("through wine, hidden") << true << false << true;
        QTest::newRow("through wine, shown") << true << true << true;
        QTest::newRow("native, hidden") << false << false << true;
        QTest::newRow("native, shown") << false << true << true;
        QTest::newRow("through wine, shown, no tick") << true << true << false;
        QTest::newRow("native, hidden, no tick") << false << false << false;
        QTest::newRow("native, shown, no tick") << false << true << false;
    }

    // The encoder hangs with its window up; each poll is a tick of the engine,
    // or, without ticks, only the window manager's announcements are acted
    // on. Wine starts a hidden program minimised, so its window never shows;
    // a native program's window is withdrawn once it appears. A hidden
    // window is neither on the screen nor minimised in the task bar, and its
    // title still tells the progress.
    void windowFollowsTheSetting()
    {
        QFETCH(bool, wine);
        QFETCH(bool, show);
        QFETCH(bool, ticks);
        const QString program = wine ? windowsEncoder() : encoderFolder() + "/test_svq_encoder";
        if (wine && (program.isEmpty() || QStandardPaths::findExecutable("wine").isEmpty()))
            QSKIP("needs wine and the test encoders built as Windows programs");
        ScopedEnvironment mode;
        mode.set("TOLVANE_TEST_ENCODER_MODE", "hang");
        UserWindow user;
        QVERIFY(user.takeFocus());

        EncoderProcess encoder;
        QVERIFY(encoder.start(program, {writeScript(wine), "-delete", "-nobeep"}, {0}, false, show));
        QElapsedTimer clock;
        clock.start();
        qint64 appeared = -1;
        bool everViewable = false;
        while (appeared < 0 ? clock.elapsed() < kAppearTimeoutMs : clock.elapsed() - appeared < kWatchMs) {
            if (ticks)
                encoder.enforceWindowState();
            const ProgressWindows windows = progressWindowsOf(encoder);
            if (windows.exist && appeared < 0)
                appeared = clock.elapsed();
            everViewable = everViewable || windows.viewable;
            QVERIFY(encoder.isRunning());
            QTest::qWait(kPollMs);
        }
        QVERIFY2(appeared >= 0, "the encoder's window never appeared");
        const ProgressWindows windows = progressWindowsOf(encoder);
        QCOMPARE(windows.viewable, show);
        QCOMPARE(windows.iconic, false);
        if (wine && !show)
            QVERIFY(!everViewable);
        QVERIFY(user.hasFocus());
        QCOMPARE(WindowTitles::titleOfProcess(encoder.processId()), QString("SoundVQ batch - song.wav (0%)"));
        encoder.kill();
    }

    // Started through wine's start, the encoder's own exit code still decides.
    void exitCodeComesBackThroughWine_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<bool>("failed");
        QTest::newRow("encoded") << QByteArray("ok") << false;
        QTest::newRow("failed") << QByteArray("fail") << true;
    }

    void exitCodeComesBackThroughWine()
    {
        QFETCH(QByteArray, mode);
        QFETCH(bool, failed);
        const QString program = windowsEncoder();
        if (program.isEmpty() || QStandardPaths::findExecutable("wine").isEmpty())
            QSKIP("needs wine and the test encoders built as Windows programs");
        ScopedEnvironment variables;
        variables.set("TOLVANE_TEST_ENCODER_MODE", mode);
        variables.set("TOLVANE_TEST_ENCODER_STEP_MS", "1");
        QFile::remove(home_.filePath("song.vqf"));
        EncoderProcess encoder;
        QVERIFY(encoder.start(program, {writeScript(true), "-delete", "-nobeep"}, {0}, false, false));
        QTRY_VERIFY_WITH_TIMEOUT(!encoder.isRunning(), kAppearTimeoutMs);
        QCOMPARE(encoder.endedWithError(), failed);
        QCOMPARE(QFile::exists(home_.filePath("song.vqf")), !failed);
    }

private:
    // The script names the files as the encoder sees them.
    QString writeScript(bool wine)
    {
        const auto form = [wine](const QString& path) { return wine ? EncoderProcess::toWinePath(path) : path; };
        const QString path = home_.filePath("VQEnc.scr");
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly))
            return QString();
        const QString text = "[begin]\r\ninput  = " + form(home_.filePath("song.wav"))
            + "\r\nfolder = same\r\noutput = " + form(home_.filePath("song.vqf"))
            + "\r\nTitle = \"t\"\r\nauthor = \"a\"\r\ncopyright = \"c\"\r\ncomment = \"m\"\r\n"
              "mode = 44KHz-48Kbps\r\nchannel = 2\r\nquality = High\r\n[end]\r\n\r\n";
        script.write(text.toUtf8());
        return path;
    }

    QTemporaryDir home_;
    std::optional<ScopedEnvironment> environment_;
};

QTEST_GUILESS_MAIN(EncoderWindowsTest)
#include "tst_encoder_windows.moc"
