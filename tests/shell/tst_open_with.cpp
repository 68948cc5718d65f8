/*
 * Tests how starts of the program take file arguments. It covers parsing against the working
 * folder, answering help and version without a window, adding arguments to the list as a drop
 * does, and handing files from a second start to the running one through the instance lock and
 * local channel. makeMusic builds a tree of files of each kind, together with the list expected
 * from it. installProgram copies the real program into the environment, so a second process
 * started by startAgain shares the first's lock and channel. The test's event loop must keep
 * running while that process runs, because the first window answers it from that loop.
 */
#include "Mp3Fixture.h"
#include "TestEnvironment.h"

#include "core/Product.h"
#include "platform/InstanceClient.h"
#include "platform/InstanceServer.h"
#include "queue/DirectoryScan.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "shell/LaunchArguments.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The message a start shows when another instance holds the lock but the files cannot be handed to
// it.
const QString kAlreadyRunning = QStringLiteral("Tolvane is already running.");

// Files of every kind a start may be given, below "music", and what of it
// the list takes.
struct Music {
    QStringList arguments; // relative to "music", as a shell passes them
    QStringList listed;    // absolute, sorted
};

Music makeMusic(TestEnvironment& env)
{
    // Real audio frames for the mp3 files that must be listed; the other mp3 files hold text only
    // and must be left out.
    const QByteArray audio = Mp3Fixture::frames(4170);
    env.writeFile("music/a.mp3", audio);
    env.writeFile("music/b.wav", QByteArray(100, 'w'));
    env.writeFile("music/album/c.mp3", audio);
    env.writeFile("music/album/disc 2/d.wav", QByteArray(100, 'w'));
    env.writeFile("music/album/disc 2/cover.jpg", "jpeg");
    env.writeFile("music/album/disc 2/silent.mp3", "no audio in here");
    env.writeFile("music/notes.mp3", "no audio in here");
    // The empty wav, the jpeg covers, the unreadable file, the named pipe and the text-only mp3
    // files are all absent from the expected list.
    env.writeFile("music/empty.wav", QByteArray());
    env.writeFile("music/cover.jpg", "jpeg");
    const QString locked = env.writeFile("music/locked.wav", QByteArray(100, 'w'));
    // No permission bits at all make the file unreadable to an ordinary user.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    ::mkfifo(QFile::encodeName(env.path("music/pipe.wav")).constData(), 0600);

    Music music;
    // "album" brings in its files, down through "disc 2", while c.mp3 also arrives as an absolute
    // path yet is expected once. "--" is not a file, and missing.wav does not exist.
    music.arguments = {"a.mp3", "album", "--", "b.wav", "notes.mp3", "empty.wav", "cover.jpg",
        "locked.wav", "pipe.wav", "missing.wav", env.path("music/album/c.mp3")};
    music.listed = {env.path("music/a.mp3"), env.path("music/b.wav"), env.path("music/album/c.mp3"),
        env.path("music/album/disc 2/d.wav")};
    // Root reads the locked file; an ordinary user's start leaves it out.
    if (::geteuid() == 0)
        music.listed.append(locked);
    // Sorted because listedPaths sorts too, so the order in which files were added does not
    // matter.
    music.listed.sort();
    return music;
}

QStringList listedPaths(MainWindow& window)
{
    QStringList paths;
    const QueueModel& rows = window.lvwFiles()->rows();
    for (int i = 0; i < rows.rowCount(); ++i)
        paths.append(rows.row(i).path);
    // Sorting makes duplicates and order both visible in a plain list comparison against
    // Music::listed.
    paths.sort();
    return paths;
}

// The real program, copied into the environment's program folder so its log
// folder, and with it its instance lock and channel, is the environment's.
void installProgram(TestEnvironment& env)
{
    // TOLVANE_PROGRAM is a macro naming the built program; the copy in the program folder is what
    // startAgain and the no-window test launch.
    const QString copy = env.programFolder() + "/tolvane";
    QVERIFY(QFile::copy(QStringLiteral(TOLVANE_PROGRAM), copy));
}

// What a finished second start gave back: its exit code, its running time and its merged output.
struct Ended {
    int exitCode;
    qint64 milliseconds;
    QByteArray output;
};

// A second start of the real program, while the test's event loop serves
// the first one.
std::optional<Ended> startAgain(TestEnvironment& env, const QStringList& arguments, const QString& workingFolder)
{
    QProcess second;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the second start run without a display.
    variables.insert("QT_QPA_PLATFORM", "offscreen");
    variables.insert("TOLVANE_SITE_URL", "http://127.0.0.1:9");
    second.setProcessEnvironment(variables);
    second.setWorkingDirectory(workingFolder);
    // Merged channels put standard error into the output that the tests quote when a start fails.
    second.setProcessChannelMode(QProcess::MergedChannels);
    // QSignalSpy::wait spins the event loop, so the first window can accept and answer the second
    // start's hand-over; a blocking wait would stall both processes.
    QSignalSpy finished(&second, &QProcess::finished);
    QElapsedTimer clock;
    clock.start();
    second.start(env.programFolder() + "/tolvane", arguments);
    // After 30 seconds the second start is killed and no result comes back, the same as for a
    // crash.
    if (!finished.wait(30000)) {
        second.kill();
        second.waitForFinished();
        return std::nullopt;
    }
    const qint64 elapsed = clock.elapsed();
    // A crash or a kill gives no result, so the caller's QVERIFY fails.
    if (second.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return Ended{second.exitCode(), elapsed, second.readAll()};
}

// Another window takes the focus, so the first one's return to the front
// can be seen.
void focusElsewhere(QWidget& other)
{
    other.show();
    other.activateWindow();
    // Waits until the focus has really moved, so a later active-window check proves the first
    // window was raised.
    QTRY_VERIFY(other.isActiveWindow());
}
}

class OpenWithTest : public QObject {
    Q_OBJECT
private slots:
    void argumentsAreRelativeToTheWorkingFolderAndOptionsAreNoFiles()
    {
        // Trace: "../b.wav" from /home/user/music gives /home/user/b.wav, and "./" is removed. The
        // empty argument vanishes, and the first "--" is dropped. "-x.wav" before it, and
        // "--e.wav", "-h" and the final "--" after it, all become paths.
        const LaunchArguments launch = LaunchArguments::parse(
            {"a.mp3", "../b.wav", "/abs/c.wav", "", "sub/./d.wav", "-x.wav", "--", "--e.wav", "-h", "--"},
            "/home/user/music");
        QCOMPARE(launch.request, LaunchArguments::Request::Open);
        QCOMPARE(launch.paths,
            QStringList({"/home/user/music/a.mp3", "/home/user/b.wav", "/abs/c.wav", "/home/user/music/sub/d.wav",
                "/home/user/music/-x.wav", "/home/user/music/--e.wav", "/home/user/music/-h", "/home/user/music/--"}));
    }

    // Asked as a script or a terminal asks, without a display: a window
    // would need one, and would leave its live log behind.
    void questionsAreAnsweredWithoutAWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // Help wins wherever it stands and over version. An unknown option ends with code 2 on
        // standard error, even when a later --help follows it.
        const QString usage = LaunchArguments::usage();
        const QString version = "Tolvane " + Product::kVersion + "\n";
        QTest::newRow("help") << QStringList{"--help"} << 0 << usage << QString();
        QTest::newRow("short help among files") << QStringList{"a.mp3", "-h"} << 0 << usage << QString();
        QTest::newRow("help wins over version") << QStringList{"--version", "--help"} << 0 << usage << QString();
        QTest::newRow("version") << QStringList{"--version"} << 0 << version << QString();
        QTest::newRow("mistyped convert")
            << QStringList{"--conver", "a.mp3"} << 2 << QString()
            << "tolvane: unknown option '--conver'\nTry 'tolvane --help'.\n";
        QTest::newRow("unknown among files")
            << QStringList{"a.mp3", "--jobs", "2", "--help"} << 2 << QString()
            << "tolvane: unknown option '--jobs'\nTry 'tolvane --help'.\n";
    }

    void questionsAreAnsweredWithoutAWindow()
    {
        QFETCH(QStringList, arguments);
        TestEnvironment env;
        env.seedNormalStart();
        installProgram(env);
        QProcess start;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        // With every display variable removed no window can open, so a correct answer shows the
        // question was handled without one.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            variables.remove(name);
        start.setProcessEnvironment(variables);
        start.setWorkingDirectory(env.root());
        start.start(env.programFolder() + "/tolvane", arguments);
        QVERIFY(start.waitForFinished(30000));
        QCOMPARE(start.exitStatus(), QProcess::NormalExit);
        QTEST(start.exitCode(), "exitCode");
        QTEST(QString::fromUtf8(start.readAllStandardOutput()), "out");
        QTEST(QString::fromUtf8(start.readAllStandardError()), "err");
        // No live log in the program folder is a second sign that the start never went as far as a
        // window.
        QVERIFY(!QFile::exists(env.programFolder() + "/Tolvane.log"));
    }

    void startArgumentsJoinTheListAsADropDoes()
    {
        TestEnvironment env;
        env.seedNormalStart();
        const Music music = makeMusic(env);
        // The arguments are parsed against music, as a shell in that folder would pass them, and
        // Startup runs in this process to give back the window.
        std::unique_ptr<MainWindow> window(
            Startup(env.newContext(), env.desktop(), LaunchArguments::parse(music.arguments, env.path("music")).paths).run());
        QVERIFY(window);
        QCOMPARE(listedPaths(*window), music.listed);
        QVERIFY(window->statusText().startsWith("Queued: "));
        QVERIFY(env.dialogs().shown().isEmpty());
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    // The first run covers the list with its pages; the files wait in the
    // list until it is over.
    void firstRunKeepsTheFilesForItsEnd()
    {
        TestEnvironment env;
        const Music music = makeMusic(env);
        // This environment is not seeded, so the start is a first run; its notice is answered with
        // OK.
        env.dialogs().answerMessage(QMessageBox::Ok);
        std::unique_ptr<MainWindow> window(
            Startup(env.newContext(), env.desktop(), LaunchArguments::parse(music.arguments, env.path("music")).paths).run());
        QVERIFY(window->inFirstRunLayout());
        QCOMPARE(listedPaths(*window), music.listed);
        // Leaving the first-run layout shows the list, which has held the files all along.
        window->leaveFirstRunLayout();
        QVERIFY(window->lvwFiles()->isVisible());
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    void secondStartHandsItsFilesToTheRunningWindow()
    {
        TestEnvironment env;
        env.seedNormalStart();
        installProgram(env);
        const Music music = makeMusic(env);
        auto first = env.startMainWindow();
        QWidget other;
        // Focus moves to another widget, so the active-window check later proves the hand-over
        // brought the first window forward.
        focusElsewhere(other);

        // Started in music, so the relative arguments resolve inside it.
        const auto second = startAgain(env, music.arguments, env.path("music"));
        QVERIFY(second);
        QVERIFY2(second->exitCode == 0, second->output.constData());
        QTRY_COMPARE(listedPaths(*first), music.listed);
        QTRY_VERIFY(first->isActiveWindow());
        QVERIFY(env.dialogs().shown().isEmpty());
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
        qInfo("a second start handed %lld paths over and ended in %lld ms", qint64(music.arguments.size()),
            second->milliseconds);
    }

    void namesAfterADoubleDashAreHandedOverAsFiles()
    {
        TestEnvironment env;
        env.seedNormalStart();
        installProgram(env);
        const QString odd = env.writeFile("music/--odd.wav", QByteArray(100, 'w'));
        auto first = env.startMainWindow();

        // The "--" makes the second start treat "--odd.wav" as a file name, not as an unknown
        // option.
        const auto second = startAgain(env, {"--", "--odd.wav"}, env.path("music"));
        QVERIFY(second);
        QVERIFY2(second->exitCode == 0, second->output.constData());
        QTRY_COMPARE(listedPaths(*first), QStringList{odd});
    }

    void secondStartWithoutArgumentsOnlyRaisesTheWindow()
    {
        TestEnvironment env;
        env.seedNormalStart();
        installProgram(env);
        auto first = env.startMainWindow();
        // Minimised and unfocused, so the second start has to both restore and activate it.
        first->showMinimized();
        QWidget other;
        focusElsewhere(other);

        const auto second = startAgain(env, {}, env.root());
        QVERIFY(second);
        QVERIFY2(second->exitCode == 0, second->output.constData());
        QTRY_VERIFY(first->isActiveWindow());
        QVERIFY(!first->isMinimized());
        QCOMPARE(first->lvwFiles()->count(), 0);
        QVERIFY(env.dialogs().shown().isEmpty());
    }

    // The list is locked during a run: what a second start brings then joins
    // it when the run is over.
    void filesHandedOverDuringARunWaitForItsEnd()
    {
        TestEnvironment env;
        env.seedNormalStart();
        installProgram(env);
        const QString song = env.writeFile("music/a.wav", "w");
        auto first = env.startMainWindow();
        // Disabling the list buttons puts the window into its locked state here; enabling them
        // again below lets the held file in.
        first->setListButtonsEnabled(false);
        QWidget other;
        focusElsewhere(other);

        const auto second = startAgain(env, {song}, env.root());
        QVERIFY(second);
        QCOMPARE(second->exitCode, 0);
        QTRY_VERIFY(first->isActiveWindow());
        // The window is raised at once, but the file waits while the list is locked.
        QCOMPARE(first->lvwFiles()->count(), 0);
        first->setListButtonsEnabled(true);
        // No QTRY here: the held file joins the list as soon as the buttons are enabled again.
        QCOMPARE(listedPaths(*first), QStringList{song});
    }

    // Every start's files are one admission: at the row limit the user is
    // told once, and the message window learns the whole count.
    void aFullListRefusesAHandOverOnce()
    {
        TestEnvironment env;
        env.seedNormalStart();
        installProgram(env);
        // 9999 files leave room for exactly one more before the 10000-row limit.
        for (int i = 0; i < 9999; ++i)
            env.writeFile(QString("many/f%1.wav").arg(i, 4, 10, QLatin1Char('0')), "w");
        QStringList more;
        for (const char* name : {"x.wav", "y.wav", "z.wav"})
            more.append(env.writeFile(QString("more/") + name, "w"));
        auto first = env.startMainWindow();
        first->directoryScan().addDirectory(env.path("many"), 0);
        QCOMPARE(first->lvwFiles()->count(), 9999);

        env.dialogs().answerMessage(QMessageBox::Ok);
        const auto second = startAgain(env, more, env.root());
        QVERIFY(second);
        QCOMPARE(second->exitCode, 0);
        // The hand-over arrives through the event loop, so the test waits for the single limit
        // message.
        QTRY_COMPARE(env.dialogs().shown().size(), 1);
        // One of the three handed files fits, filling the list to 10000; the other two are
        // reported together in one message-window line.
        QCOMPARE(first->lvwFiles()->count(), 10000);
        QCOMPARE(env.dialogs().shown()[0].text, QString("You may only encode 10000 files at a time!"));
        QVERIFY(env.context().messages().pendingMessages().endsWith(
            ") 2 files were not added to the list: it holds at most 10000 files.\r\n"));
    }

    // A Tolvane that holds the lock but never answers (stuck, or an older
    // version) still turns a second start away with the old message.
    void unreachableInstanceStillTurnsTheStartAway()
    {
        TestEnvironment env;
        env.seedNormalStart();
        QProcess holder;
        // Another process holds the lock, and nothing in this test serves the channel for it.
        QVERIFY(env.holdLockElsewhere(holder));

        env.dialogs().answerMessage(QMessageBox::Ok);
        Startup second(env.newContext(), env.desktop(), {env.writeFile("song.wav", "w")});
        // Startup gives no window and reports no hand-over; the only dialog is the already-running
        // message.
        QCOMPARE(second.run(), nullptr);
        QVERIFY(!second.handedOver());
        QCOMPARE(env.dialogs().shown().size(), 1);
        QCOMPARE(env.dialogs().shown()[0].text, kAlreadyRunning);
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
        // Ends the holder, so its lock does not outlive the test.
        holder.kill();
        holder.waitForFinished();
    }

    // One that takes the connection and then says nothing is given up on at
    // the deadline.
    void silentPeerIsGivenUpOnAtTheDeadline()
    {
        TestEnvironment env;
        QLocalServer silent;
        silent.setSocketOptions(QLocalServer::AbstractNamespaceOption);
        // Listening under the name InstanceServer gives for the program folder makes the client
        // connect here, to a server that accepts and never replies.
        QVERIFY(silent.listen(InstanceServer::nameFor(env.programFolder())));
        // handOver gives false once its deadline of 300 passes without an answer.
        QVERIFY(!InstanceClient::handOver(silent.serverName(), {"/music/a.mp3"}, 300));
    }
};

QTEST_MAIN(OpenWithTest)
#include "tst_open_with.moc"
