/*
 * Checks EncoderProcess from the outside: the wine command line and environment it builds for a
 * Windows encoder, that kill ends the processes in the encoder's group except wine's own setup
 * program, and that an encoder dies with the program that started it. The wine test puts a shell
 * script named wine first in PATH. That script writes its arguments and three variables to the
 * file named by RECORD, and the test compares that file line by line. The other tests read /proc
 * to learn a process's command name and whether it still runs, and the last one runs the
 * encoder_parent helper built next to the test binary.
 */
#include "ScopedEnvironment.h"

#include "platform/EncoderProcess.h"
#include "platform/ProcessGroup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Returns the first NUL-separated field of /proc/<pid>/cmdline, which is argv[0] as the process
// set it (exec -a can change it), or an empty string when the file cannot be opened.
QString commandOf(qint64 pid)
{
    QFile cmdline("/proc/" + QString::number(pid) + "/cmdline");
    return cmdline.open(QIODevice::ReadOnly) ? QString::fromUtf8(cmdline.readAll().split('\0').value(0)) : QString();
}

// A process counts as alive while its stat file opens and the state after the parenthesised
// command name is not Z; a zombie has ended but is not yet reaped, so without this check it would
// still look alive.
bool alive(qint64 pid)
{
    QFile stat("/proc/" + QString::number(pid) + "/stat");
    return stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z ");
}
}

class EncoderProcessTest : public QObject {
    Q_OBJECT
private slots:
    // A stand-in "wine" first in PATH records how the Windows encoder would
    // be started.
    void windowsEncoderRunsThroughWine_data()
    {
        // The first four columns are the user's environment and the showWindow argument, where an
        // empty QByteArray means the variable is unset; the last three are what the recorded wine
        // call must show.
        QTest::addColumn<QByteArray>("userOverrides");
        QTest::addColumn<QByteArray>("userDebug");
        QTest::addColumn<bool>("showWindow");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QString>("overrides");
        QTest::addColumn<QString>("debug");
        QTest::addColumn<QStringList>("launch");
        // With the window hidden and a DISPLAY set, wine's start command with these switches is
        // expected to come before the encoder's own path.
        const QStringList minimised = {"start", "/b", "/min", "/wait"};
        QTest::newRow("nothing set by the user") << QByteArray() << QByteArray() << true << QByteArray(":9999")
                                                 << "mscoree,mshtml=;winedbg.exe=d" << "-all" << QStringList();
        // The user's WINEDLLOVERRIDES is appended after the built-in ones, joined by ';', while a
        // WINEDEBUG of the user's replaces the default -all.
        QTest::newRow("the user's own settings win")
            << QByteArray("mscoree=b") << QByteArray("+seh") << true << QByteArray(":9999")
            << "mscoree,mshtml=;winedbg.exe=d;mscoree=b" << "+seh" << QStringList();
        QTest::newRow("hidden: started minimised") << QByteArray() << QByteArray() << false << QByteArray(":9999")
                                                   << "mscoree,mshtml=;winedbg.exe=d" << "-all" << minimised;
        // Without a DISPLAY, the start prefix is left out even for a hidden window.
        QTest::newRow("hidden without a display: nothing to minimise")
            << QByteArray() << QByteArray() << false << QByteArray() << "mscoree,mshtml=;winedbg.exe=d" << "-all"
            << QStringList();
    }

    void windowsEncoderRunsThroughWine()
    {
        QFETCH(QByteArray, userOverrides);
        QFETCH(QByteArray, userDebug);
        QFETCH(bool, showWindow);
        QFETCH(QByteArray, display);
        QFETCH(QString, overrides);
        QFETCH(QString, debug);
        QFETCH(QStringList, launch);
        QTemporaryDir dir;
        const QString record = dir.filePath("record");
        QFile wine(dir.filePath("wine"));
        QVERIFY(wine.open(QIODevice::WriteOnly));
        // The script prints each argument on its own line, then the three variables as NAME=value
        // lines, so the record reads back as one list.
        wine.write("#!/bin/sh\n{ printf '%s\\n' \"$@\"; echo \"LC_ALL=$LC_ALL\"; echo \"OVERRIDES=$WINEDLLOVERRIDES\";"
                   " echo \"DEBUG=$WINEDEBUG\"; } > \"$RECORD\"\n");
        wine.close();
        // Owner-execute permission lets the PATH lookup run the script.
        wine.setPermissions(wine.permissions() | QFileDevice::ExeOwner);
        // The folder name holds a space and the file begins with the DOS executable signature MZ.
        QFile encoder(dir.filePath("a b/VQenc.exe"));
        QVERIFY(QDir().mkpath(dir.filePath("a b")) && encoder.open(QIODevice::WriteOnly));
        encoder.write("MZ");
        encoder.close();
        ScopedEnvironment variables;
        variables.set("PATH", dir.path().toUtf8() + ":" + qgetenv("PATH"));
        variables.set("RECORD", record.toUtf8());
        // An empty column unsets its variable, so the host's own settings cannot leak into a row.
        for (const auto& [name, value] :
            {std::pair{"WINEDLLOVERRIDES", userOverrides}, {"WINEDEBUG", userDebug}, {"DISPLAY", display}})
            value.isEmpty() ? variables.unset(name) : variables.set(name, value);

        EncoderProcess process;
        QVERIFY(process.start(encoder.fileName(), {"-T", "/not a path", "/x/é.raw"}, {2}, false, showWindow));
        // The script ends at once, so once the process has stopped the record is complete.
        QTRY_VERIFY(!process.isRunning());
        QFile recorded(record);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        // The encoder's path and /x/é.raw come out as Z: paths, while -T and "/not a path" pass
        // through unchanged.
        const QStringList expected = launch + QStringList{EncoderProcess::toWinePath(encoder.fileName()), "-T", "/not a path",
            QString::fromUtf8("Z:\\x\\é.raw"), "LC_ALL=C.UTF-8", "OVERRIDES=" + overrides, "DEBUG=" + debug};
        // SkipEmptyParts drops the empty entry after the final newline.
        QCOMPARE(QString::fromUtf8(recorded.readAll()).split('\n', Qt::SkipEmptyParts), expected);
    }

    // The encoder starts a helper in its process group, under the name the
    // helper's program goes by.
    void killEndsWhatTheEncoderStarted_data()
    {
        QTest::addColumn<QString>("helperName");
        QTest::addColumn<bool>("spared");
        // helperName becomes the helper's argv[0]; spared says whether kill must leave the helper
        // alive, which is expected only for wine's wineboot.exe under system32.
        QTest::newRow("a program of its own") << "helper" << false;
        QTest::newRow("a Windows program it started through wine") << "Z:\\encoders\\helper.exe" << false;
        QTest::newRow("wine's own program setting the prefix up") << "C:\\windows\\system32\\wineboot.exe" << true;
    }

    void killEndsWhatTheEncoderStarted()
    {
        QFETCH(QString, helperName);
        QFETCH(bool, spared);
        QTemporaryDir dir;
        const QString helperFile = dir.filePath("helper.pid");
        EncoderProcess encoder;
        // bash starts sleep in the background under the name in $0, writes its pid to the file in
        // $1, then replaces itself with another sleep, so the helper stays in the encoder's
        // process group.
        QVERIFY(encoder.start("/bin/bash",
            {"-c", "(exec -a \"$0\" sleep 300) & echo $! > \"$1\"; exec sleep 300", helperName, helperFile}, {}, false, true));
        QTRY_VERIFY(QFile(helperFile).size() > 0);
        QFile file(helperFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 helper = file.readAll().trimmed().toLongLong();
        // Until the helper's exec takes effect, its cmdline still shows bash, hence the retry.
        QTRY_COMPARE(commandOf(helper), helperName);
        // The encoder's pid serves as the group id here, since the encoder leads its own group.
        const qint64 group = encoder.processId();
        QCOMPARE(ProcessGroup(group).encoderProcesses().contains(helper), !spared);

        encoder.kill();
        QVERIFY(!encoder.isRunning());
        // The signal takes effect asynchronously; a spared helper must still be running after the
        // wait.
        QTRY_COMPARE(alive(helper), spared);
        // After the kill no process counts as the encoder's, the spared one included.
        QCOMPARE(ProcessGroup(group).encoderProcesses(), QList<qint64>());
        // Nothing else ends a spared helper's 300-second sleep.
        if (spared)
            ::kill(pid_t(helper), SIGKILL);
    }

    // An encoder never outlives the program that started it, however that
    // program ends: a kill -9 leaves no time to end it.
    void encoderDiesWithItsProgram()
    {
        QProcess parent;
        // encoder_parent starts /bin/sleep 60 as a shown encoder and prints its pid on one line.
        parent.start(QCoreApplication::applicationDirPath() + "/encoder_parent", {"/bin/sleep", "60"});
        QVERIFY(parent.waitForReadyRead(10000));
        const qint64 encoder = parent.readAllStandardOutput().trimmed().toLongLong();
        QVERIFY(encoder > 0 && alive(encoder));
        ::kill(pid_t(parent.processId()), SIGKILL);
        QVERIFY(parent.waitForFinished(10000));
        // The encoder must be gone within five seconds, long before its own 60 seconds run out.
        QVERIFY(QTest::qWaitFor([encoder] { return !alive(encoder); }, 5000));
    }
};

QTEST_MAIN(EncoderProcessTest)
#include "tst_encoder_process.moc"
