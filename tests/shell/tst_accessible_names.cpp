/*
 * Checks, with Qt's accessibility layer on, that a screen reader can name the queue list and hear
 * each row's conversion state as it changes. It also checks that the dialog controls on the way to
 * a conversion have names of their own. Small helpers read names, descriptions and label relations
 * through QAccessibleInterface. Each test builds its own TestEnvironment and main window. For the
 * options dialog, a scripted answer collects the names while the modal dialog is open, then
 * rejects it.
 */
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "TestWav.h"

#include "engine/FileOutcome.h"
#include "options/OptionsDialog.h"
#include "queue/FileQueue.h"
#include "queue/QueueList.h"
#include "shell/BeforeConvertDialog.h"
#include "shell/MainWindow.h"
#include "shell/RunPresenter.h"

#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QTest>

namespace {
// Builds an outcome with only its kind set and every other member left at its default, so a test
// can end a file with nothing but a kind.
FileOutcome ended(FileOutcome::Kind kind)
{
    FileOutcome outcome;
    outcome.kind = kind;
    return outcome;
}

QString accessibleText(QObject* object, QAccessible::Text kind = QAccessible::Name)
{
    // An object with no accessible interface gives an empty string, so a missing child fails the
    // comparison instead of crashing the test.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(kind) : QString();
}

QString labelOf(QWidget* widget)
{
    // Follows the first Label relation to the labelling widget and reads that widget's name; with
    // no relation the result is empty.
    const auto labels = QAccessible::queryAccessibleInterface(widget)->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

// The state a screen reader hears with the row of the file.
QString rowState(QueueList* list, const QString& path)
{
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(list);
    // Walks the list's accessible children and takes the first cell whose name begins with the
    // path, answering with that cell's description; no match gives an empty string.
    for (int i = 0; i < tree->childCount(); ++i) {
        QAccessibleInterface* cell = tree->child(i);
        if (cell && cell->text(QAccessible::Name).startsWith(path))
            return cell->text(QAccessible::Description);
    }
    return QString();
}

// The names of the named controls of a dialog, as assistive technology
// reads them.
QMap<QString, QString> namesIn(QDialog& dialog, const QStringList& objectNames)
{
    QMap<QString, QString> names;
    // Each object name maps to the accessible name of the child widget found by it; a name with no
    // matching child maps to an empty string through accessibleText.
    for (const QString& name : objectNames)
        names.insert(name, accessibleText(dialog.findChild<QWidget*>(name)));
    return names;
}
}

// What a screen-reader user needs to convert a file: the list and each
// row's state, and every control of the dialogs on the way named by what
// it is rather than by its frame or its value.
class AccessibleNamesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every interface lookup in the tests below needs the accessibility layer to be active, so
        // it is switched on once before any of them run.
        QAccessible::setActive(true);
    }

    void theListAndEachRowSayWhatTheyAre()
    {
        TestEnvironment env;
        env.seedNormalStart();
        auto window = env.startMainWindow();
        const QString wav = env.writeFile("music/song.wav", TestWav::pcm16(2, 44100, TestWav::tone(2, 44100, 0.2)));
        window->fileQueue().addFileToQueue(wav);
        QueueList* list = window->lvwFiles();
        QCOMPARE(list->count(), 1);
        QCOMPARE(accessibleText(list), QString("Files to convert"));

        // File number 1 is the only queued row. QTRY_COMPARE retries because the new state may
        // reach the accessible tree only after events are processed.
        window->runPresenter().fileStep(1, ConversionStep::Encoding);
        QTRY_COMPARE(rowState(list, wav), QString("Encoding"));
        window->runPresenter().fileFinished(1, ended(FileOutcome::Kind::Failed));
        QTRY_COMPARE(rowState(list, wav), QString("Failed"));
    }

    void optionsControlsHaveNamesOfTheirOwn()
    {
        TestEnvironment env;
        env.seedNormalStart();
        auto window = env.startMainWindow();
        QMap<QString, QString> names;
        // The names can only be found while the modal dialog exists, so they are read inside the
        // scripted answer before it rejects the dialog.
        env.dialogs().answerDialog([&names](QDialog& dialog) {
            names = namesIn(dialog, {"txtSVQLocation", "txtConcurrentFiles", "txtTempSpecLoc", "cmdBrowseSVQ",
                                        "cmdBrowseSpecLoc"});
            return int(QDialog::Rejected);
        });
        OptionsDialog::showOptions(*window);
        QCOMPARE(names.value("txtSVQLocation"), QString("Path of the Yamaha encoder"));
        QCOMPARE(names.value("txtConcurrentFiles"), QString("Files converted at once"));
        QCOMPARE(names.value("txtTempSpecLoc"), QString("Specified location for temporary files"));
        QCOMPARE(names.value("cmdBrowseSVQ"), QString("Browse for the Yamaha encoder"));
        QCOMPARE(names.value("cmdBrowseSpecLoc"), QString("Browse for the temporary folder"));
    }

    void convertListsAreNamedByTheirLabels()
    {
        TestEnvironment env;
        env.seedNormalStart();
        auto window = env.startMainWindow();
        window->fileQueue().addFileToQueue(env.writeFile("music/song.wav", TestWav::pcm16(2, 44100, TestWav::tone(2, 44100, 0.2))));
        // The dialog is built directly rather than opened, so its combo boxes can be read without
        // a modal loop; a file is queued first.
        BeforeConvertDialog dialog(env.context(), *window, window->batchDriver());
        // On Linux a list's name is its value; its label comes as a relation.
        QCOMPARE(labelOf(dialog.cboBitrate), QString("Bitrate:"));
        QCOMPARE(labelOf(dialog.cboQuality), QString("Quality mode:"));
    }
};

QTEST_MAIN(AccessibleNamesTest)
#include "tst_accessible_names.moc"
