#include "Mp3Fixture.h"
#include "TestEnvironment.h"

#include "platform/DialogSeam.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "shell/LaunchArguments.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Files of every kind a start may be given, below "music", and what of it
// the list takes.
struct Music {
    QStringList arguments; // relative to "music", as a shell passes them
    QStringList listed;    // absolute, sorted
};

Music makeMusic(TestEnvironment& env)
{
    const QByteArray audio = Mp3Fixture::frames(4170);
    env.writeFile("music/a.mp3", audio);
    env.writeFile("music/b.wav", QByteArray(100, 'w'));
    env.writeFile("music/album/c.mp3", audio);
    env.writeFile("music/album/disc 2/d.wav", QByteArray(100, 'w'));
    env.writeFile("music/album/disc 2/cover.jpg", "jpeg");
    env.writeFile("music/album/disc 2/silent.mp3", "no audio in here");
    env.writeFile("music/notes.mp3", "no audio in here");
    env.writeFile("music/empty.wav", QByteArray());
    env.writeFile("music/cover.jpg", "jpeg");
    const QString locked = env.writeFile("music/locked.wav", QByteArray(100, 'w'));
    QFile::setPermissions(locked, QFileDevice::Permissions());
    ::mkfifo(QFile::encodeName(env.path("music/pipe.wav")).constData(), 0600);

    Music music;
    music.arguments = {"a.mp3", "album", "--convert", "b.wav", "notes.mp3", "empty.wav", "cover.jpg",
        "locked.wav", "pipe.wav", "missing.wav", env.path("music/album/c.mp3")};
    music.listed = {env.path("music/a.mp3"), env.path("music/b.wav"), env.path("music/album/c.mp3"),
        env.path("music/album/disc 2/d.wav")};
    // Root reads the locked file; an ordinary user's start leaves it out.
    if (::geteuid() == 0)
        music.listed.append(locked);
    music.listed.sort();
    return music;
}

QStringList listedPaths(MainWindow& window)
{
    QStringList paths;
    const QueueModel& rows = window.lvwFiles()->rows();
    for (int i = 0; i < rows.rowCount(); ++i)
        paths.append(rows.row(i).path);
    paths.sort();
    return paths;
}

}

class OpenWithTest : public QObject {
    Q_OBJECT
private slots:
    void argumentsAreRelativeToTheWorkingFolderAndOptionsAreNoFiles()
    {
        QCOMPARE(LaunchArguments::paths({"a.mp3", "../b.wav", "--convert", "/abs/c.wav", "", "sub/./d.wav", "-x.wav"},
                     "/home/user/music"),
            QStringList({"/home/user/music/a.mp3", "/home/user/b.wav", "/abs/c.wav", "/home/user/music/sub/d.wav",
                "/home/user/music/-x.wav"}));
    }

    void startArgumentsJoinTheListAsADropDoes()
    {
        TestEnvironment env;
        env.seedNormalStart();
        const Music music = makeMusic(env);
        std::unique_ptr<MainWindow> window(
            Startup(env.newContext(), LaunchArguments::paths(music.arguments, env.path("music"))).run());
        QVERIFY(window);
        QCOMPARE(listedPaths(*window), music.listed);
        QVERIFY(window->statusText().startsWith("Queued: "));
        QVERIFY(DialogSeam::shown().isEmpty());
        QCOMPARE(DialogSeam::unexpectedCount(), 0);
    }

    // The first run covers the list with its pages; the files wait in the
    // list until it is over.
    void firstRunKeepsTheFilesForItsEnd()
    {
        TestEnvironment env;
        const Music music = makeMusic(env);
        DialogSeam::answerMessage(QMessageBox::Ok);
        std::unique_ptr<MainWindow> window(
            Startup(env.newContext(), LaunchArguments::paths(music.arguments, env.path("music"))).run());
        QVERIFY(window->inFirstRunLayout());
        QCOMPARE(listedPaths(*window), music.listed);
        window->leaveFirstRunLayout();
        QVERIFY(window->lvwFiles()->isVisible());
        QCOMPARE(DialogSeam::unexpectedCount(), 0);
    }
};

QTEST_MAIN(OpenWithTest)
#include "tst_open_with.moc"
