/*
 * Exercises adding folders to the queue, both straight through the directory scan and through the
 * folder chooser that the add-directory command opens. Each test builds its files under a
 * TestEnvironment, drives a QueueWindow, and answers each chooser with a scripted callback that
 * runs while the dialog is modal. The tests check which files get listed and in what order, where
 * the chooser opens, and what is saved in the settings afterwards. In this file the chooser opens
 * from two keys, AddDirValue and LastScanFolder, and the tests also check how a cancel changes
 * them.
 */
#include "Mp3Fixture.h"
#include "QueueWindow.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"

#include "platform/Paths.h"
#include "queue/BrowseDirDialog.h"
#include "queue/DirectoryScan.h"
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {
// What the chooser showed when it first appeared, recorded before the scripted answer changes any
// of it.
struct ChooserVisit {
    QString openedAtStart;
    bool recurseTickedAtStart = false;
    bool recurseShown = false;
    QString caption;
    QString frameCaption;
};

// Answers the next folder chooser: notes how it opened, then either opens
// the folder and presses OK, or presses Cancel when folder is empty.
void answerChooser(ScriptedDialogs& dialogs, ChooserVisit& visit, const QString& folder, bool recurse = true)
{
    // The visit is captured by reference, so it must outlive the click that opens the dialog;
    // folder and recurse are copied, so temporaries are fine.
    dialogs.answerDialog([&visit, folder, recurse](QDialog& dialog) {
        auto& chooser = static_cast<BrowseDirDialog&>(dialog);
        // Read before openFolder and setChecked, so these fields describe the opening state and
        // not the answer.
        visit.openedAtStart = chooser.openedFolder();
        visit.recurseTickedAtStart = chooser.recurseBox()->isChecked();
        visit.recurseShown = !chooser.recurseBox()->isHidden();
        visit.caption = chooser.windowTitle();
        visit.frameCaption = chooser.findChild<QGroupBox*>("fraFrame")->title();
        if (folder.isEmpty()) {
            chooser.findChild<QPushButton*>("cmdCancel")->click();
            return int(QDialog::Rejected);
        }
        // Open the folder, set the box, then press OK, in that order: the dialog's result is the
        // folder and recurse choice in place at the moment of the click.
        chooser.openFolder(folder);
        chooser.recurseBox()->setChecked(recurse);
        chooser.findChild<QPushButton*>("cmdOK")->click();
        return int(QDialog::Accepted);
    });
}
}

class DirectoryScanTest : public QObject {
    Q_OBJECT
private:
    // The fixture tree: own files of several cases, an unreadable folder,
    // a link back to the top, and two levels of subfolders.
    QString makeTree(TestEnvironment& env, bool withLockedFolder = false)
    {
        // The only MP3 in the tree, with an upper-case extension, so the scan must match
        // extensions regardless of case.
        env.writeFile("tree/a.MP3", Mp3Fixture::frames(834));
        // Ten-byte payloads; d.mp2 and e.txt fall outside the accepted types, and the sub1 and
        // sub2 files are reached only when recursing.
        for (const QString& name : QStringList{"b.wav", "c.Wav", "d.mp2", "e.txt", "sub1/x.wav", "sub1/deep/y.wav",
                 "sub2/z.wav"})
            env.writeFile("tree/" + name, "0123456789");
        // A zero-byte WAV, which the expected lists leave out.
        env.writeFile("tree/empty.wav", QByteArray());
        const QString tree = env.path("tree");
        // Links sub1/loop back to the tree's top; the expected recursive list holds each file
        // once, so the scan must not follow this cycle.
        QFile::link(tree, tree + "/sub1/loop");
        // Gives group and others read and traverse rights on the root but no write, so the tree
        // stays reachable when the scan runs through withoutPrivileges.
        QFile::setPermissions(env.root(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        if (withLockedFolder) {
            env.writeFile("tree/locked/w.wav", "0123456789");
            // No permissions at all: only a process without privileges is actually kept out, which
            // is why scan drops them.
            QFile::setPermissions(tree + "/locked", QFile::Permissions());
        }
        return tree;
    }

    // Turns names relative to the tree into the absolute paths the list shows, keeping their
    // order.
    QStringList treeFiles(const QString& tree, const QStringList& names)
    {
        QStringList paths;
        for (const QString& name : names)
            paths.append(tree + "/" + name);
        return paths;
    }

private slots:
    // Runs before every test function and data row, fixing the locale so that formatted text
    // compares the same on any machine.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void scan_data()
    {
        QTest::addColumn<quint8>("recurse");
        QTest::addColumn<QStringList>("found");
        // Without recursion only the three accepted files directly in the tree are listed.
        QTest::newRow("own files only") << quint8(0) << QStringList{"a.MP3", "b.wav", "c.Wav"};
        QTest::newRow("whole tree, own files first")
            << quint8(1) << QStringList{"a.MP3", "b.wav", "c.Wav", "sub1/x.wav", "sub1/deep/y.wav", "sub2/z.wav"};
    }

    // Scans the same tree twice and then a missing folder, and expects one copy of each file, no
    // entry for the missing folder and no dialog shown.
    void scan()
    {
        QFETCH(quint8, recurse);
        QFETCH(QStringList, found);
        TestEnvironment env;
        QueueWindow window(env, 0);
        const QString tree = makeTree(env, true);
        // Without privileges the locked folder really cannot be read, so it is skipped instead of
        // being listed.
        withoutPrivileges([&] {
            window.main().directoryScan().addDirectory(tree, recurse);
            window.main().directoryScan().addDirectory(tree, recurse);
            window.main().directoryScan().addDirectory(env.path("nowhere"), recurse);
        });
        // Gives the owner back full access once the unprivileged scan is done, so the locked
        // folder does not hold up anything that runs later.
        QFile::setPermissions(tree + "/locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Own files come first, then each subfolder in depth-first order: sub1/x.wav, then
        // sub1/deep/y.wav, then sub2.
        QCOMPARE(window.paths(), treeFiles(tree, found));
        QVERIFY(env.dialogs().shown().isEmpty());
    }

    void addDirectoryCommand_data()
    {
        QTest::addColumn<bool>("recurse");
        QTest::addColumn<int>("rows");
        // Six is the three own files plus the three in subfolders; with recursion cleared only the
        // three own files remain.
        QTest::newRow("recurse ticked") << true << 6;
        QTest::newRow("recurse cleared") << false << 3;
    }

    void addDirectoryCommand()
    {
        QFETCH(bool, recurse);
        QFETCH(int, rows);
        TestEnvironment env;
        QueueWindow window(env, 0);
        const QString tree = makeTree(env);
        // Seeds where the chooser should open; the chosen folder then replaces this value.
        env.settings().save("Settings", "AddDirValue", tree + "/sub2");
        ChooserVisit visit;
        answerChooser(env.dialogs(), visit, tree, recurse);
        QTest::mouseClick(window.main().cmdAddDir(), Qt::LeftButton);

        QCOMPARE(visit.openedAtStart, tree + "/sub2");
        // The recurse box starts ticked whatever was saved.
        QVERIFY(visit.recurseTickedAtStart);
        QVERIFY(visit.recurseShown);
        QCOMPARE(visit.caption, QString("Add directory..."));
        QCOMPARE(visit.frameCaption, QString("Add directory:"));
        QCOMPARE(env.dialogs().shown().size(), 1);
        QCOMPARE(env.dialogs().shown()[0].kind, QString("frmBrowseDir"));
        QCOMPARE(window.list().count(), rows);
        // After OK the setting holds the folder that was picked, not the one the chooser opened
        // at.
        QCOMPARE(env.settings().get("Settings", "AddDirValue"), tree);

        // The next opening starts fresh, in the folder just chosen.
        ChooserVisit again;
        answerChooser(env.dialogs(), again, tree + "/sub1", false);
        QTest::mouseClick(window.main().cmdAddDir(), Qt::LeftButton);
        // The box starts ticked again even though the last use cleared it; only the folder carries
        // over between openings.
        QCOMPARE(again.openedAtStart, tree);
        QVERIFY(again.recurseTickedAtStart);
        QCOMPARE(env.settings().get("Settings", "AddDirValue"), tree + "/sub1");
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    // The folder chosen last sits deep among many others, which load and
    // sort after the chooser opened: it must still be in view.
    void chooserShowsTheFolderItOpensAt()
    {
        TestEnvironment env;
        QueueWindow window(env, 0);
        // Three hundred zero-padded names sort d000 to d299, so d250 lies far below the first
        // screenful of the tree.
        for (int i = 0; i < 300; ++i)
            QDir().mkpath(env.path(QString("many/d%1").arg(i, 3, 10, QChar('0'))));
        const QString target = env.path("many/d250/inner");
        QDir().mkpath(target);
        // The chooser is expected to open at this folder and scroll it into view.
        env.settings().save("Settings", "LastScanFolder", target);
        bool inView = false;
        env.dialogs().answerDialog([&](QDialog& dialog) {
            auto* tree = dialog.findChild<QTreeView*>("Dir1");
            // Shown for real so that the view has geometry; qWaitFor polls for up to 5000 ms until
            // the current row's centre lies inside the viewport.
            dialog.show();
            inView = QTest::qWaitFor([tree] {
                const QRect row = tree->visualRect(tree->currentIndex());
                return row.isValid() && tree->viewport()->rect().contains(row.center());
            }, 5000);
            // What is in view must stay there once everything has loaded.
            QTest::qWait(300);
            const QRect row = tree->visualRect(tree->currentIndex());
            inView = inView && tree->viewport()->rect().contains(row.center());
            // Rejecting ends the dialog without adding anything; only inView matters here.
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(window.main().cmdAddDir(), Qt::LeftButton);
        QVERIFY(inView);
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    void cancelKeepsTheFolderChosenLast_data()
    {
        QTest::addColumn<bool>("byFrame");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("window frame") << true;
    }

    // A cancel empties the folder of the last use but not the one chosen
    // last, where the next chooser opens.
    void cancelKeepsTheFolderChosenLast()
    {
        QFETCH(bool, byFrame);
        TestEnvironment env;
        QueueWindow window(env, 0);
        const QString tree = makeTree(env);
        ChooserVisit first;
        answerChooser(env.dialogs(), first, tree + "/sub1", false);
        QTest::mouseClick(window.main().cmdAddDir(), Qt::LeftButton);
        // With nothing saved yet, the first opening starts in the home folder.
        QCOMPARE(first.openedAtStart, QDir::homePath());
        QCOMPARE(window.list().count(), 1);

        env.dialogs().answerDialog([&](QDialog& dialog) {
            if (byFrame) {
                // Closing a shown dialog through its frame ends it as a rejection, like pressing
                // Cancel.
                dialog.show();
                dialog.close();
            } else {
                dialog.findChild<QPushButton*>("cmdCancel")->click();
            }
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(window.main().cmdAddDir(), Qt::LeftButton);
        QCOMPARE(window.list().count(), 1);
        // The key is present but empty: had it been missing, get would return the default
        // "absent".
        QCOMPARE(env.settings().get("Settings", "AddDirValue", "absent"), QString());

        ChooserVisit next;
        // An empty folder makes answerChooser press Cancel; this visit only records where the
        // chooser opened.
        answerChooser(env.dialogs(), next, QString());
        QTest::mouseClick(window.main().cmdAddDir(), Qt::LeftButton);
        // The cancel emptied AddDirValue, yet the chooser opens at the folder picked by the first,
        // accepted use.
        QCOMPARE(next.openedAtStart, tree + "/sub1");
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    // A path typed or pasted into the chooser moves the tree; the line
    // shows the folder the tree opens.
    void typedPathIsFollowed()
    {
        TestEnvironment env;
        QueueWindow window(env, 0);
        const QString tree = makeTree(env);
        env.settings().save("Settings", "LastScanFolder", tree);
        QString shownAtStart;
        env.dialogs().answerDialog([&](QDialog& dialog) {
            auto& chooser = static_cast<BrowseDirDialog&>(dialog);
            // At opening the path line already shows the start folder taken from LastScanFolder.
            shownAtStart = chooser.pathLine()->text();
            chooser.pathLine()->clear();
            // Typing an existing folder moves the tree there; the trailing name that follows does
            // not exist, so the tree stays on sub1/deep.
            QTest::keyClicks(chooser.pathLine(), tree + "/sub1/deep/");
            QTest::keyClicks(chooser.pathLine(), "nowhere");
            chooser.findChild<QPushButton*>("cmdOK")->click();
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(window.main().cmdAddDir(), Qt::LeftButton);
        QCOMPARE(shownAtStart, tree);
        // The files come from the folder the tree shows, not from the text left in the line;
        // sub1/deep holds only y.wav.
        QCOMPARE(window.paths(), QStringList{tree + "/sub1/deep/y.wav"});
        // The folder actually used, not the typed text, is saved for the next opening.
        QCOMPARE(env.settings().get("Settings", "LastScanFolder"), tree + "/sub1/deep");
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    // The options dialog's use: no recurse box, the bare folder back.
    void chooserWithoutRecurseOption()
    {
        TestEnvironment env;
        QueueWindow window(env, 0);
        const QString tree = makeTree(env);
        ChooserVisit visit;
        answerChooser(env.dialogs(), visit, tree + "/sub1");
        // With false the recurse box is hidden, and the caption gets "..." added to the title and
        // ":" to the frame.
        const QString chosen = window.main().directoryScan().browseForDirectory("Browse to temp dir", tree, false);
        // The bare chosen path comes back; the recurse value set by answerChooser has no effect
        // while the box is hidden.
        QCOMPARE(chosen, tree + "/sub1");
        QVERIFY(!visit.recurseShown);
        QCOMPARE(visit.caption, QString("Browse to temp dir..."));
        QCOMPARE(visit.frameCaption, QString("Browse to temp dir:"));
        QCOMPARE(visit.openedAtStart, tree);
    }
};

// Creates the application object and runs every private slot of DirectoryScanTest as a test.
QTEST_MAIN(DirectoryScanTest)
#include "tst_directory_scan.moc"
