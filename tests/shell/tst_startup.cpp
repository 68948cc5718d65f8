/*
 * Drives the program's start sequence through TestEnvironment and checks what it leaves behind:
 * settings written on first and later starts, the encoder chosen, the window's layout and
 * placement, the page the web panel requests, the crash-log warning and log rotation, and the
 * single-instance lock. Each test builds a fresh environment, usually seeds it as a normal start,
 * starts the main window, and then inspects the settings store, the dialogs recorded and the files
 * on disk. Dialogs are answered in advance with answerMessage or answerDialog, and unexpectedCount
 * confirms that no unanswered dialog appeared. Closing the window is what writes the placement,
 * the dialog folder and the closing log line.
 */
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "shell/MessageWindow.h"
#include "OldHeaderStrip.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "queue/TagEditor.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "web/WebPanel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDirIterator>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QTest>

#include <memory>

namespace {
// Compared word for word, including the two spaces after the exclamation mark, with the only
// message a first run shows.
const QString kConnectMessage = QStringLiteral(
    "You must be connected to the Internet the first time you run Tolvane!  If you are not, please connect now...");

// Returns null when the start is turned away, which lockOfAKilledInstanceIsTakenOver checks for.
std::unique_ptr<MainWindow> start(TestEnvironment& env)
{
    return env.startMainWindow();
}

const QString kAlreadyRunning = QStringLiteral("Tolvane is already running.");

// Every file below the folder with its bytes and modification time.
QMap<QString, QPair<QByteArray, QDateTime>> snapshot(const QString& folder)
{
    // Bytes and modification time together catch a file rewritten with the same content as well as
    // one whose content changed; QDir::Hidden brings in files whose names start with a dot.
    QMap<QString, QPair<QByteArray, QDateTime>> files;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        files.insert(path, {readAll(path), entries.fileInfo().lastModified()});
    }
    return files;
}

QString requestedPathAndQuery(const MainWindow& window)
{
    // Scheme and host are dropped, so the checks depend only on the requested page and its query.
    const QUrl url = window.webPanel()->requestedUrl();
    return url.path() + (url.hasQuery() ? "?" + url.query() : QString());
}
}

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void freshAccountStartsTheFirstRun()
    {
        TestEnvironment env;
        const QString svq = env.installSoundVqAtDefaultLocation();
        // The connect message is the one dialog a first run should show, so it is answered with Ok
        // before the start.
        env.dialogs().answerMessage(QMessageBox::Ok);
        auto window = start(env);

        QVERIFY(env.context().firstRun);
        // A first run records version 0.4 and the encoder path found at the default install
        // location.
        QCOMPARE(env.settings().get("VersionInfo", "Tolvane"), QString("0.4"));
        QCOMPARE(env.settings().get("Settings", "svqbatchpath"), svq);
        QCOMPARE(env.dialogs().shown().size(), 1);
        QCOMPARE(env.dialogs().shown().first().text, kConnectMessage);
        QCOMPARE(env.dialogs().shown().first().caption, QString("Tolvane"));

        QCOMPARE(window->windowTitle(), QString("Tolvane v0.4"));
        QVERIFY(window->inFirstRunLayout());
        QVERIFY(window->programFrame()->isHidden());
        QVERIFY(window->webPanel()->isVisible());
        // The saved web geometry is kept at fifteen times pixels, so dividing by 15 compares
        // pixels: the first-run panel is taller than its usual saved height.
        QVERIFY(window->webPanel()->geometry().height() > window->savedWebGeometry().height() / 15);
        QCOMPARE(window->webPanel()->y(), window->programFrame()->y());
        // The first-run layout starts neither the ad timer nor the startup timer, unlike the
        // normal start in onlyExactYesMeansFirstRun.
        QVERIFY(!window->webPanel()->tmrAd().isActive());
        QVERIFY(!window->webPanel()->tmrStartup().isActive());
        QCOMPARE(requestedPathAndQuery(*window), QString("/tolvane/firstrun.php3"));
        QVERIFY(env.context().log().logExists());
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    void accountWithoutVersionRecordIsFixedUp()
    {
        TestEnvironment env;
        env.installSoundVqAtDefaultLocation();
        // FirstRun is No but there is no VersionInfo record, so the start must fill in
        // CheckSVQAtStartup and UseEncoder on its own without showing anything.
        env.settings().save("Settings", "FirstRun", "No");
        auto window = start(env);

        QCOMPARE(env.settings().get("Settings", "CheckSVQAtStartup"), QString("No"));
        QCOMPARE(env.settings().get("Settings", "UseEncoder"), QString("1"));
        QCOMPARE(env.context().useEncoder, EncoderKind::SoundVq);
        QVERIFY(env.dialogs().shown().isEmpty());
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    void encoderChoiceSurvivesARestart_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("nttEncoder");
        QTest::addColumn<int>("inUse");
        // inUse is the encoder number the start must end with: a stored 0, 1 or 2 is kept, and
        // with nothing stored it is 0 when program/VQenc.exe exists and 2 otherwise.
        QTest::newRow("nothing chosen, no VQenc.exe") << QString() << false << 2;
        QTest::newRow("nothing chosen, VQenc.exe in place") << QString() << true << 0;
        QTest::newRow("NTT chosen, no VQenc.exe") << "0" << false << 0;
        QTest::newRow("SoundVQ chosen") << "1" << false << 1;
        QTest::newRow("Tolvane's own chosen, VQenc.exe in place") << "2" << true << 2;
    }

    // An account that chose keeps its choice; one that never chose gets
    // Tolvane's own encoder unless VQenc.exe is in place. The list and the
    // tag editor follow, and the choice, once applied, comes back as stored.
    void encoderChoiceSurvivesARestart()
    {
        QFETCH(QString, stored);
        QFETCH(bool, nttEncoder);
        QFETCH(int, inUse);
        TestEnvironment env;
        env.seedNormalStart();
        env.settings().save("Settings", "CheckSVQAtStartup", "No");
        if (!stored.isEmpty())
            env.settings().save("Settings", "UseEncoder", stored);
        if (nttEncoder)
            env.writeFile("program/VQenc.exe", "MZ");
        auto window = start(env);
        // Encoder 0 gives 6 list columns and hides the artist field; encoders 1 and 2 give 8
        // columns and every tag field.
        const bool everyTag = inUse != 0;
        QCOMPARE(env.context().useEncoder, EncoderKind(inUse));
        // Starting alone writes nothing, so with no stored choice the key stays absent, which the
        // fallback "absent" shows.
        QCOMPARE(env.settings().get("Settings", "UseEncoder", "absent"), stored.isEmpty() ? "absent" : stored);
        QCOMPARE(window->lvwFiles()->rows().columnCount(), everyTag ? 8 : 6);
        QCOMPARE(window->tagEditor()->txtArtist->isHidden(), !everyTag);

        // Applying the layout is what stores the choice, so after the restart UseEncoder holds the
        // number even for rows that began with nothing stored.
        window->applyEncoderLayout(EncoderKind(inUse));
        window->close();
        window = start(env);
        QCOMPARE(env.settings().get("Settings", "UseEncoder"), QString::number(inUse));
        QCOMPARE(env.context().useEncoder, EncoderKind(inUse));
        QCOMPARE(window->lvwFiles()->rows().columnCount(), everyTag ? 8 : 6);
        QVERIFY(env.dialogs().shown().isEmpty());
    }

    void onlyExactYesMeansFirstRun()
    {
        TestEnvironment env;
        // Lowercase "yes" does not count as a first run, so the normal welcome page is requested
        // and both timers run.
        env.settings().save("Settings", "FirstRun", "yes");
        env.settings().save("VersionInfo", "Tolvane", "0.3");
        auto window = start(env);

        QVERIFY(!env.context().firstRun);
        QVERIFY(!window->inFirstRunLayout());
        QVERIFY(window->programFrame()->isVisible());
        // The query carries the version and the start count, which is 1 here because no count was
        // stored before this start.
        QCOMPARE(requestedPathAndQuery(*window), QString("/tolvane/welcome.php3?version=0.4&xcnt=1"));
        QCOMPARE(window->statusText(), QString("Ready!"));
        QVERIFY(window->webPanel()->tmrAd().isActive());
        QVERIFY(window->webPanel()->tmrStartup().isActive());
        QVERIFY(env.dialogs().shown().isEmpty());
    }

    void startCountWrapsAt16Bits()
    {
        TestEnvironment env;
        env.seedNormalStart();
        // 32767 is the top of a signed 16-bit count, so this start stores -32768 and sends that
        // same value.
        env.settings().save("Settings", "xCnt", "32767");
        auto window = start(env);
        QCOMPARE(env.settings().get("Settings", "xCnt"), QString("-32768"));
        QCOMPARE(requestedPathAndQuery(*window), QString("/tolvane/welcome.php3?version=0.4&xcnt=-32768"));
    }

    void placementIsRestoredAndStored()
    {
        TestEnvironment env;
        env.seedNormalStart();
        SettingsStore& settings = env.settings();
        // Stored values are fifteen times pixels: 1500,3000 and 9000x6000 become the frame 100,200
        // 600x400 checked below.
        settings.save("Windows", "MainLeft", "1500");
        settings.save("Windows", "MainTop", "3000");
        // Inside the test's 800x600 screen, where it is restored as it was.
        settings.save("Windows", "MainWidth", "9000");
        settings.save("Windows", "MainHeight", "6000");
        auto window = start(env);
        QCOMPARE(window->frameGeometry(), QRect(100, 200, 600, 400));

        window->move(150, 210);
        window->resize(1000, 700);
        const QRect outer = window->frameGeometry();
        window->close();
        // The move to 150,210 stores 150*15=2250 and 210*15=3150; width and height are compared
        // with the frame actually reached, because resize sets the inner size and not the frame.
        QCOMPARE(settings.get("Windows", "MainLeft"), QString("2250"));
        QCOMPARE(settings.get("Windows", "MainTop"), QString("3150"));
        QCOMPARE(settings.get("Windows", "MainWidth"), QString::number(outer.width() * 15));
        QCOMPARE(settings.get("Windows", "MainHeight"), QString::number(outer.height() * 15));
        // A normal window stores MainState 0, while a stored 2 starts the window maximized and is
        // written back as 2 on close.
        QCOMPARE(settings.get("Windows", "MainState"), QString("0"));

        settings.save("Windows", "MainState", "2");
        window = start(env);
        QVERIFY(window->isMaximized());
        window->close();
        QCOMPARE(settings.get("Windows", "MainState"), QString("2"));
    }

    void defaultPlacementIsSevenTenthsOfTheScreen()
    {
        TestEnvironment env;
        env.seedNormalStart();
        auto window = start(env);
        const QRect screen = window->screen()->geometry();
        // The default width is 70% of the screen width and the left edge is at 10% of it; on an
        // 800-pixel-wide screen that is 560 wide at x 80.
        QCOMPARE(window->frameGeometry().width(), qRound(screen.width() * 0.7));
        QCOMPARE(window->frameGeometry().x(), qRound(screen.width() * 0.1));
    }

    void panesFollowTheWindowSize()
    {
        TestEnvironment env;
        env.seedNormalStart();
        auto window = start(env);
        // The program frame takes all of the extra height (100 pixels here) while the web band
        // keeps its own, and the band's right edge sits 8 pixels inside the central widget.
        window->resize(1000, 700);
        QTRY_VERIFY(window->programFrame()->width() > 900);
        const int bandHeight = window->webPanel()->height();
        const int programHeight = window->programFrame()->height();
        window->resize(1100, 800);
        QTRY_COMPARE(window->programFrame()->height(), programHeight + 100);
        QCOMPARE(window->webPanel()->height(), bandHeight);
        QCOMPARE(window->webPanel()->x() + window->webPanel()->width() + 8, window->centralWidget()->width());
    }

    void shutdownStoresTheDialogFolder_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("stored");
        // Path is rewritten from whatever file name the dialog holds, as the part up to its last
        // slash: /music/album/song.mp3 gives /music/album/, NUL-joined names after /music/album
        // give /music/, and an unused dialog replaces /previous/ with an empty value.
        QTest::newRow("dialog never used") << QString() << QString();
        QTest::newRow("one file") << "/music/album/song.mp3" << "/music/album/";
        QTest::newRow("several files") << QString("/music/album") + QChar(0) + "a.mp3" + QChar(0) + "b.wav" << "/music/";
    }

    void shutdownStoresTheDialogFolder()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, stored);
        TestEnvironment env;
        env.seedNormalStart();
        env.settings().save("Settings", "Path", "/previous/");
        auto window = start(env);
        window->fileDialog().setFileName(fileName);
        window->close();
        QCOMPARE(env.settings().get("Settings", "Path", "absent"), stored);
    }

    void cleanExitLeavesNoCrashWarning()
    {
        TestEnvironment env;
        env.seedNormalStart();
        auto window = start(env);
        window->close();
        // After a clean close no live log remains, so the next start shows no crash warning, and
        // the old log holds the closed run's Starting and Closing lines with CRLF endings.
        QVERIFY(!env.context().log().logExists());
        window = start(env);
        QVERIFY(env.dialogs().shown().isEmpty());
        const QByteArray old = [&] {
            QFile file(env.context().log().oldPath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(old.contains("] Starting Tolvane\r\n"));
        QVERIFY(old.contains("] Closing Tolvane\r\n"));
    }

    void crashIsReportedThenTheOldLogIsShownAndRotated()
    {
        TestEnvironment env;
        env.seedNormalStart();
        // A live log left behind is what marks the last run as not closed cleanly.
        env.writeFile("program/Tolvane.log", "[1] Starting Tolvane\r\n[2] Current file: 'a.wav'\r\n");
        bool rotatedBeforeWindow = false;
        QString windowText;
        env.dialogs().answerMessage(QMessageBox::Ok);
        // The callback runs while the message window is open, so it records whether the log had
        // already been rotated to the old-log name by then.
        env.dialogs().answerDialog([&](QDialog& dialog) {
            rotatedBeforeWindow = !QFile::exists(env.path("program/Tolvane.log"))
                && QFile::exists(env.path("program/Tolvane.old.log"));
            windowText = static_cast<MessageWindow&>(dialog).text();
            return int(QDialog::Accepted);
        });
        auto window = start(env);

        QCOMPARE(env.dialogs().shown().size(), 2);
        QCOMPARE(env.dialogs().shown()[0].kind, QString("message"));
        QCOMPARE(env.dialogs().shown()[0].text,
            QString("Warning:  A logfile has been found, indicating that \r\n"
                    "Tolvane crashed the last time you ran it.  This information \r\n"
                    "will now be opened in the message window.  Please \r\n"
                    "copy & paste the info and mail it to <support@brellis.example>.  Thanks!"));
        QCOMPARE(env.dialogs().shown()[1].kind, QString("frmMessages"));
        QVERIFY(rotatedBeforeWindow);
        // The window shows the old log's lines with CRLF turned into LF and an extra newline at
        // the start.
        QCOMPARE(windowText, QString("\n[1] Starting Tolvane\n[2] Current file: 'a.wav'\n"));
        // Once the old log is rotated away, a fresh live log is started for this run.
        QVERIFY(env.context().log().logExists());
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    // A second start while one Tolvane runs: the first one's live log, the
    // record it keeps and the settings stay exactly as they are.
    void secondStartIsTurnedAwayTouchingNothing()
    {
        TestEnvironment env;
        env.seedNormalStart();
        auto first = start(env);
        QVERIFY(first);
        const QString wav = env.writeFile("music/song.wav", QByteArray(100, 'w'));
        // Leaves a header file next to the live log, so the snapshot covers more than the log
        // alone.
        QVERIFY(!OldHeaderStrip::leave(env.context().log().folder(), wav).isEmpty());
        const auto before = snapshot(env.root());
        QVERIFY(before.contains(env.path("program/Tolvane.log")));
        QVERIFY(before.contains(env.path("program/Tolvane.wavheader")));

        // A second context over the same program folder and settings, run through Startup
        // directly, must return null after showing only the already-running message.
        AppContext second(Paths(env.programFolder(), env.path("data/Tolvane"), env.winePrefix()), env.settings());
        env.dialogs().answerMessage(QMessageBox::Ok);
        QCOMPARE(Startup(second, env.desktop()).run(), nullptr);

        QCOMPARE(env.dialogs().shown().size(), 1);
        QCOMPARE(env.dialogs().shown()[0].caption, QString("Tolvane"));
        QCOMPARE(env.dialogs().shown()[0].text, kAlreadyRunning);
        // The snapshot compares every file's bytes and modification time, so even rewriting a file
        // with unchanged content would fail here.
        QCOMPARE(snapshot(env.root()), before);
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    // The lock held by another process turns a start away; once that
    // process is killed, its lock goes with it. The lock writes nothing, so
    // a full disk cannot let a second instance in.
    void lockOfAKilledInstanceIsTakenOver()
    {
        TestEnvironment env;
        env.seedNormalStart();
        QProcess holder;
        // The lock is held by a separate process, so the refusal below comes from another
        // process's lock and not from this one's.
        QVERIFY(env.holdLockElsewhere(holder));
        const QStringList filesBefore = QDir(env.programFolder()).entryList(QDir::Files | QDir::Hidden);

        env.dialogs().answerMessage(QMessageBox::Ok);
        QVERIFY(!start(env));
        QCOMPARE(env.dialogs().shown().size(), 1);
        QCOMPARE(env.dialogs().shown()[0].text, kAlreadyRunning);
        QVERIFY(!env.context().log().logExists());

        // Being turned away adds no file to the program folder, hidden ones included.
        QCOMPARE(QDir(env.programFolder()).entryList(QDir::Files | QDir::Hidden), filesBefore);
        holder.kill();
        QVERIFY(holder.waitForFinished(10000));
        auto window = start(env);
        QVERIFY(window);
        // The count stays at one, so the successful start adds no dialog of its own.
        QCOMPARE(env.dialogs().shown().size(), 1);
        QVERIFY(env.context().log().logExists());

        // And now this start holds the lock against any other process.
        QProcess another;
        // The helper, pointed at the same program folder, prints "refused" when it cannot take the
        // lock.
        another.start(QCoreApplication::applicationDirPath() + "/instance_lock_holder", {env.programFolder()});
        QVERIFY(another.waitForFinished(10000));
        QCOMPARE(another.readAllStandardOutput(), QByteArray("refused\n"));
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    // Where no lock can be made, no log can be written either: the start
    // goes on, as it does without a log.
    void logFolderWithoutWriteAccessStopsNoStart()
    {
        TestEnvironment env;
        env.seedNormalStart();
        // A folder below a plain file can never be written, even by root.
        env.writeFile("blocker", "file");
        // Both the program and data folders lie below the plain file, so neither a lock nor a log
        // can be created, yet the start still returns a window and shows no dialog.
        AppContext context(Paths(env.path("blocker/program"), env.path("blocker/data"), env.winePrefix()), env.settings());
        std::unique_ptr<MainWindow> window(Startup(context, env.desktop()).run());
        QVERIFY(window);
        QVERIFY(env.dialogs().shown().isEmpty());
    }

    void firstRunKeepsAnOldLogAndWarnsOfNothing()
    {
        TestEnvironment env;
        // On a first run an existing log brings no crash warning: the only dialog is the connect
        // message, and the old lines stay at the head of the live log, followed by this run's
        // first line.
        env.writeFile("program/Tolvane.log", "[1] Starting Tolvane\r\n");
        env.dialogs().answerMessage(QMessageBox::Ok);
        auto window = start(env);
        QCOMPARE(env.dialogs().shown().size(), 1);
        QFile live(env.path("program/Tolvane.log"));
        QVERIFY(live.open(QIODevice::ReadOnly));
        const QByteArray text = live.readAll();
        QVERIFY(text.startsWith("[1] Starting Tolvane\r\n["));
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
