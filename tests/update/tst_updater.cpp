/*
 * Runs the updater binary named by TOLVANE_AUPDATE as its own process, inside a fresh
 * TestEnvironment. The environment's settings give, under AutoUpdate, the program to replace
 * (AppPath) and its replacement (NewAppPath). The programs are small shell scripts, and the new
 * one writes "new" into the environment's started file when it runs. The tests expect three
 * outcomes. On success, the replacement's bytes end up at AppPath with execute bits kept, the
 * replacement file is gone and the new program is started. While the old program still runs, the
 * updater waits. When nothing can be installed, the updater exits non-zero, writes to standard
 * error and leaves the old program as it was.
 */
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {
// Read, write and execute for the owner and the current user. Permissions are masked with it, so
// group and other bits never affect the checks.
constexpr QFile::Permissions kRunnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
    | QFile::WriteUser | QFile::ExeUser;

// The updater as Tolvane starts it: no arguments, the settings file only.
int runUpdater(QProcess& updater)
{
    updater.start(TOLVANE_AUPDATE);
    // Gives -1 when the updater has not finished within 20 s, so a hung updater never matches the
    // exit code 0 the success checks want.
    if (!updater.waitForFinished(20000))
        return -1;
    return updater.exitCode();
}
}

class UpdaterTest : public QObject {
    Q_OBJECT
private slots:
    void replacesTheProgramAndStartsIt()
    {
        TestEnvironment env;
        const QString oldProgram = env.writeFile("program/tolvane", "#!/bin/sh\necho old > started\n");
        QFile::setPermissions(oldProgram, kRunnable);
        // The started file is named by its full path, so the check below finds it whatever working
        // folder the updater gives the new program.
        const QByteArray newScript = "#!/bin/sh\necho new > '" + env.path("started").toUtf8() + "'\n";
        const QString newProgram = env.writeFile("program/tolvane-update.exe", newScript);
        env.settings().save("AutoUpdate", "AppPath", oldProgram);
        env.settings().save("AutoUpdate", "NewAppPath", newProgram);

        QProcess updater;
        QCOMPARE(runUpdater(updater), 0);
        QCOMPARE(readAll(oldProgram), newScript);
        QCOMPARE(QFile::permissions(oldProgram) & kRunnable, kRunnable);
        QVERIFY(!QFile::exists(newProgram));
        // Polled for up to 10 s, because the new program may run and write after the updater has
        // already exited.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(env.path("started")), QByteArray("new\n"), 10000);
    }

    void waitsForTheOldProgramToEnd()
    {
        TestEnvironment env;
        const QString oldProgram = env.path("program/tolvane");
        // A copy of sleep is the old program here, so it can be kept running for 60 s while the
        // updater waits for it.
        QVERIFY(QFile::copy("/bin/sleep", oldProgram));
        QFile::setPermissions(oldProgram, kRunnable);
        const QByteArray newScript = "#!/bin/sh\necho new > '" + env.path("started").toUtf8() + "'\n";
        env.settings().save("AutoUpdate", "AppPath", oldProgram);
        env.settings().save("AutoUpdate", "NewAppPath", env.writeFile("program/tolvane-update.exe", newScript));

        QProcess running;
        running.start(oldProgram, {"60"});
        QVERIFY(running.waitForStarted());
        QProcess updater;
        updater.start(TOLVANE_AUPDATE);
        // The updater is still running after 700 ms and AppPath is not yet overwritten, which
        // shows that it waits for the old program.
        QVERIFY(!updater.waitForFinished(700));
        QVERIFY(readAll(oldProgram) != newScript);

        running.kill();
        QVERIFY(running.waitForFinished());
        QVERIFY(updater.waitForFinished(10000));
        QCOMPARE(updater.exitCode(), 0);
        QCOMPARE(readAll(oldProgram), newScript);
        QTRY_COMPARE_WITH_TIMEOUT(readAll(env.path("started")), QByteArray("new\n"), 10000);
    }

    void leavesTheOldProgramWhenItCannotReplaceIt_data()
    {
        QTest::addColumn<QString>("newAppPath");
        // The first row names a replacement that is never written; the second saves no NewAppPath
        // at all, because the empty column skips the save below.
        QTest::newRow("no new program") << "program/tolvane-update.exe";
        QTest::newRow("nothing to install") << "";
    }

    void leavesTheOldProgramWhenItCannotReplaceIt()
    {
        QFETCH(QString, newAppPath);
        TestEnvironment env;
        const QByteArray oldScript = "#!/bin/sh\necho old > '" + env.path("started").toUtf8() + "'\n";
        const QString oldProgram = env.writeFile("program/tolvane", oldScript);
        QFile::setPermissions(oldProgram, kRunnable);
        env.settings().save("AutoUpdate", "AppPath", oldProgram);
        if (!newAppPath.isEmpty())
            env.settings().save("AutoUpdate", "NewAppPath", env.path(newAppPath));

        QProcess updater;
        QVERIFY(runUpdater(updater) != 0);
        QVERIFY(!updater.readAllStandardError().isEmpty());
        QCOMPARE(readAll(oldProgram), oldScript);
        QCOMPARE(QFile::permissions(oldProgram) & kRunnable, kRunnable);
        QVERIFY(!QFile::exists(env.path("started")));
    }
};

QTEST_GUILESS_MAIN(UpdaterTest)
#include "tst_updater.moc"
