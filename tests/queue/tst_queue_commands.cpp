/*
 * Drives the queue list's row commands (remove, delete, play, the pop-up menu and drag-and-drop)
 * through a QueueWindow on a fresh TestEnvironment per test. Each test checks the rows, the
 * queued-kilobyte total kept in the environment's context, and the status text built from it.
 * Dialog answers are queued on the environment before the command that raises them, and the
 * environment's opener records URLs for inspection. Most tests start from admitSix, whose six
 * files of 1 to 6 KB total 21 KB, so removed sizes can be traced by position.
 */
#include "Mp3Fixture.h"
#include "QueueWindow.h"
#include "TestEnvironment.h"

#include "queue/FileQueue.h"
#include "queue/QueueCommands.h"
#include "queue/QueueList.h"
#include "queue/TagEditor.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

namespace {
QString makeFile(TestEnvironment& env, const QString& relative, int bytes)
{
    // Filled with 'x', so the size in bytes is exact and the content is not audio.
    return env.writeFile(relative, QByteArray(bytes, 'x'));
}

// Rows a.wav to f.wav of 1 to 6 KB.
QStringList admitSix(TestEnvironment& env, QueueWindow& window)
{
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
        // Sizes are 1024*(i+1): a.wav is 1 KB and f.wav 6 KB, 21 KB in all. Each file is queued as
        // soon as it is written, so row order is a to f.
        paths.append(makeFile(env, QString("in/%1.wav").arg(QChar('a' + i)), 1024 * (i + 1)));
        window.main().fileQueue().addFileToQueue(paths.last());
    }
    return paths;
}

// Sends enter and then drop to the viewport, as a real drag does. The result reports only whether
// the enter was accepted; the drop event is sent either way.
bool dropOn(QueueList& list, const QList<QUrl>& urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &drop);
    return enter.isAccepted();
}
}

class QueueCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // init runs before every test, so each starts from US English formatting of the status
        // sizes.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void removeTakesTheSelectedPositions_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("pop-up item") << "popup";
        QTest::newRow("Delete key") << "key";
    }

    void removeTakesTheSelectedPositions()
    {
        QFETCH(QString, how);
        TestEnvironment env;
        QueueWindow window(env, 0);
        const QStringList paths = admitSix(env, window);
        // Nothing is selected right after admission, so Remove starts disabled.
        QVERIFY(!window.main().cmdRemove()->isEnabled());

        window.selectRows({1, 2, 4});
        QVERIFY(window.main().cmdRemove()->isEnabled());
        if (how == "button")
            QTest::mouseClick(window.main().cmdRemove(), Qt::LeftButton);
        else if (how == "popup")
            window.main().queueCommands().popRemove()->trigger();
        else
            QTest::keyClick(&window.list(), Qt::Key_Delete);

        // Rows 1, 2 and 4 held 2, 3 and 5 KB; 21 - 10 leaves 11 KB over rows a, d and f.
        QCOMPARE(window.paths(), (QStringList{paths[0], paths[3], paths[5]}));
        QCOMPARE(env.context().queuedKilobytes, 11.0f);
        QCOMPARE(window.main().statusText(), QString("Queued: 11KB in 3 files"));
        // Remove stays enabled after the removal while rows remain.
        QVERIFY(window.main().cmdRemove()->isEnabled());
    }

    // An empty list offers nothing to remove or tag: not after its last row
    // went, not after a run, not while tags are typed.
    void anEmptyListEnablesNoRowCommand()
    {
        TestEnvironment env;
        QueueWindow window(env, 0);
        const QStringList paths = admitSix(env, window);
        window.selectRows({0, 1, 2, 3, 4, 5});
        QVERIFY(window.main().cmdRemove()->isEnabled());
        QTest::mouseClick(window.main().cmdRemove(), Qt::LeftButton);
        QCOMPARE(window.list().count(), 0);
        QVERIFY(!window.main().cmdRemove()->isEnabled());

        // Locking and then restoring the UI must not re-enable Remove for an empty list, though
        // Add Files comes back.
        window.main().setListButtonsEnabled(false);
        window.main().restoreUi();
        QVERIFY(!window.main().cmdRemove()->isEnabled());
        QVERIFY(window.main().cmdAddFiles()->isEnabled());

        TagEditor& tags = *window.main().tagEditor();
        // Typing into a field while no rows exist must enable neither Apply nor Restore.
        QTest::keyClicks(tags.txtTitle, "Song");
        QVERIFY(!tags.cmdApplyTag->isEnabled());
        QVERIFY(!tags.cmdRestoreTag->isEnabled());
    }

    void removeTakesOffThePresentSizeOnDisk()
    {
        TestEnvironment env;
        QueueWindow window(env, 0);
        // Admitted at 2, 3 and 1 KB, so 6 KB is queued.
        const QString grown = makeFile(env, "in/grown.wav", 2048);
        const QString gone = makeFile(env, "in/gone.wav", 3072);
        const QString kept = makeFile(env, "in/kept.wav", 1024);
        for (const QString& path : {grown, gone, kept})
            window.main().fileQueue().addFileToQueue(path);
        // After admission grown becomes 10 KB and gone disappears. Removal takes the size on disk
        // now: 10 + 0 KB come off, and 6 - 10 = -4.
        QFile(grown).resize(10240);
        QFile::remove(gone);

        window.selectRows({0, 1});
        QTest::mouseClick(window.main().cmdRemove(), Qt::LeftButton);
        QCOMPARE(window.paths(), QStringList{kept});
        QCOMPARE(env.context().queuedKilobytes, -4.0f);

        window.selectRows({0});
        QTest::mouseClick(window.main().cmdRemove(), Qt::LeftButton);
        // Removing kept takes its 1 KB: -4 - 1 = -5. An empty list shows "Ready!" whatever the
        // total.
        QCOMPARE(env.context().queuedKilobytes, -5.0f);
        QCOMPARE(window.main().statusText(), QString("Ready!"));
    }

    void removeWithoutSelectionOnlyRewritesTheStatus()
    {
        TestEnvironment env;
        QueueWindow window(env, 0);
        const QStringList paths = admitSix(env, window);
        window.clickRow(0);
        // Clicking row 0 and then empty space leaves no row selected.
        QTest::mouseClick(window.list().viewport(), Qt::LeftButton, Qt::NoModifier, window.emptyPoint());
        QVERIFY(!window.main().cmdRemove()->isEnabled());

        // The total is set by hand to 2048 while the rows hold 21 KB. The status is rebuilt from
        // the context's total rather than from the rows, and 2048 KB shows as "2.MB".
        env.context().queuedKilobytes = 2048;
        window.main().queueCommands().popRemove()->trigger();
        QCOMPARE(window.paths(), paths);
        QCOMPARE(window.main().statusText(), QString("Queued: 2.MB in 6 files"));
    }

    void deleteAsksAndDeletesOnlyTheNamedFile_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("yes") << QMessageBox::Yes;
        QTest::newRow("no") << QMessageBox::No;
    }

    void deleteAsksAndDeletesOnlyTheNamedFile()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        TestEnvironment env;
        QueueWindow window(env, 0);
        const QStringList paths = admitSix(env, window);
        // Rows 0, 4 and 2 are selected with 2 passed last; the confirmation names paths[2] only.
        window.selectRows({0, 4, 2});
        env.dialogs().answerMessage(answer);
        window.main().queueCommands().popDelete()->trigger();

        QCOMPARE(env.dialogs().shown().size(), 1);
        QCOMPARE(env.dialogs().shown()[0].caption, QString("Confirm deletion.."));
        QCOMPARE(env.dialogs().shown()[0].text, "Are you sure you want to physically delete '" + paths[2]
                + "'??  You will not be able to recover this file after it is deleted..");
        // On Yes every selected row leaves the list, leaving b, d and f at 2 + 4 + 6 = 12 KB, yet
        // only paths[2] is removed from disk.
        if (answer == QMessageBox::Yes) {
            QCOMPARE(window.paths(), (QStringList{paths[1], paths[3], paths[5]}));
            QCOMPARE(window.main().statusText(), QString("Queued: 12KB in 3 files"));
        } else {
            QCOMPARE(window.paths(), paths);
        }
        // Every other file survives either answer; the named one survives only a No.
        for (const QString& path : paths)
            QCOMPARE(QFile::exists(path), path != paths[2] || answer != QMessageBox::Yes);
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    void aFailedDeletionIsExplained()
    {
        TestEnvironment env;
        QueueWindow window(env, 0);
        const QStringList paths = admitSix(env, window);
        // Removing the file beforehand makes the confirmed deletion fail.
        QFile::remove(paths[1]);
        window.selectRows({1});
        // Answers are used in order: Yes for the confirmation, then Ok for the error message.
        env.dialogs().answerMessage(QMessageBox::Yes);
        env.dialogs().answerMessage(QMessageBox::Ok);
        window.main().queueCommands().popDelete()->trigger();

        // The row leaves the list (6 to 5) even though the file could not be deleted.
        QCOMPARE(window.list().count(), 5);
        QCOMPARE(env.dialogs().shown().size(), 2);
        QCOMPARE(env.dialogs().shown()[1].caption, QString("Tolvane"));
        QVERIFY(env.dialogs().shown()[1].text.contains("'" + paths[1] + "'"));
        // Removing the missing file again produces the same system error text the message must end
        // with.
        QFile gone(paths[1]);
        QVERIFY(!gone.remove());
        QVERIFY(env.dialogs().shown()[1].text.endsWith(gone.errorString()));
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    void playOpensTheFocusedRowsFile()
    {
        TestEnvironment env;
        QueueWindow window(env, 0);
        const QStringList paths = admitSix(env, window);
        window.selectRows({3, 1});
        // With rows 3 and 1 selected, the file of row 1, passed last, is opened.
        window.main().queueCommands().popPlay()->trigger();
        QCOMPARE(env.opener().opened(), QList<QUrl>{QUrl::fromLocalFile(paths[1])});
    }

    // A right click on the empty part shows the menu; with nothing
    // selected its items do nothing.
    void popupOnAnEmptyPartWithoutSelection()
    {
        TestEnvironment env;
        QueueWindow window(env, 0);
        const QStringList paths = admitSix(env, window);
        // A right click on empty space shows the menu while leaving no row selected, so each item
        // below must do nothing.
        QTest::mouseClick(window.list().viewport(), Qt::RightButton, Qt::NoModifier, window.emptyPoint());
        QMenu* popup = window.main().queueCommands().popup();
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->actions().size(), 3);
        QCOMPARE(popup->actions()[0]->text(), QString("Play file"));
        QCOMPARE(popup->actions()[1]->text(), QString("Remove from list"));
        QCOMPARE(popup->actions()[2]->text(), QString("Delete file"));
        // The actions stay usable after the menu closes, so they are triggered directly.
        popup->close();

        for (QAction* item : popup->actions())
            item->trigger();
        QCOMPARE(window.paths(), paths);
        QVERIFY(env.opener().opened().isEmpty());
        QVERIFY(env.dialogs().shown().isEmpty());
        // Remove with no selection still rewrites the status from the 21 KB total.
        QCOMPARE(window.main().statusText(), QString("Queued: 21KB in 6 files"));
    }

    void lockedListKeepsItsRows()
    {
        TestEnvironment env;
        QueueWindow window(env, 0);
        const QStringList paths = admitSix(env, window);
        const QString extra = makeFile(env, "more/extra.wav", 10);
        window.selectRows({0, 1});
        QueueCommands& commands = window.main().queueCommands();

        // Locking disables the four buttons and the three pop-up items. Every other route below
        // (the Delete key, direct calls and a drop) must also leave the rows and dialogs
        // untouched.
        window.main().setListButtonsEnabled(false);
        for (QPushButton* button : {window.main().cmdAddFiles(), window.main().cmdAddDir(),
                 window.main().cmdRemove(), window.main().cmdEncode()})
            QVERIFY(!button->isEnabled());
        for (QAction* item : {commands.popPlay(), commands.popRemove(), commands.popDelete()})
            QVERIFY(!item->isEnabled());
        QTest::keyClick(&window.list(), Qt::Key_Delete);
        commands.removeSelected();
        commands.deleteFile();
        dropOn(window.list(), {QUrl::fromLocalFile(extra)});
        QCOMPARE(window.paths(), paths);
        QVERIFY(env.dialogs().shown().isEmpty());

        // Unlocking re-enables the items, and the earlier selection of rows 0 and 1 still holds,
        // so Delete leaves 4 rows.
        window.main().setListButtonsEnabled(true);
        for (QAction* item : {commands.popPlay(), commands.popRemove(), commands.popDelete()})
            QVERIFY(item->isEnabled());
        QTest::keyClick(&window.list(), Qt::Key_Delete);
        QCOMPARE(window.list().count(), 4);
    }

    void droppedFilesAndFoldersAreAdmitted()
    {
        TestEnvironment env;
        QueueWindow window(env, 0);
        const QString single = makeFile(env, "drop/single.wav", 10);
        const QString text = makeFile(env, "drop/notes.txt", 10);
        const QString own = makeFile(env, "drop/folder/own.wav", 10);
        // Made of real MPEG frames through Mp3Fixture, so the probe admits it.
        const QString below = env.writeFile("drop/folder/sub/below.mp3", Mp3Fixture::frames(834));

        QVERIFY(dropOn(window.list(), {QUrl::fromLocalFile(single), QUrl::fromLocalFile(text),
                                          QUrl::fromLocalFile(env.path("drop/folder")),
                                          QUrl("http://127.0.0.1/remote.mp3")}));
        // The text file and the http URL are left out; the folder is walked into its sub-folder,
        // giving own and then below after single.
        QCOMPARE(window.paths(), (QStringList{single, own, below}));
        QCOMPARE(window.main().statusText(), QString("Queued: 1KB in 3 files"));
    }
};

QTEST_MAIN(QueueCommandsTest)
#include "tst_queue_commands.moc"
