/*
 * Tests the options dialog from the user's side. Each test builds a fresh TestEnvironment, or an
 * EngineFixture when a real encoding run is needed, and starts the main window. It then queues a
 * scripted answer that drives the dialog and calls OptionsDialog::showOptions. Afterwards it
 * checks the stored settings, the shared context, the queue's column count and the ordered list of
 * dialogs shown. The scripted handler runs while the dialog is open, so checks made inside it see
 * the dialog's live state; any chooser or message the dialog opens must be queued before the click
 * that opens it.
 */
#include "EngineFixture.h"
#include "TestEnvironment.h"

#include "options/OptionsDialog.h"
#include "queue/BrowseDirDialog.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "queue/QueueRow.h"
#include "queue/TagEditor.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace {
// Exact text of the message expected when Apply finds the external encoder's path empty;
// yamahaWithoutPathBrowsesAtOnceAndApplyFallsBack compares it verbatim.
const QString kNotFound = QStringLiteral("Encoder not found at the specified location ..... defaulting to NTT encoder.");

// Seeds the settings of a start that is not the first, so no first-run message is queued or shown,
// then opens the main window, which the caller owns.
std::unique_ptr<MainWindow> start(TestEnvironment& env)
{
    env.seedNormalStart();
    return env.startMainWindow();
}

// Aborts the whole run with qFatal instead of failing softly, because it must return a reference;
// the message names the parent and the missing object name.
template <typename T = QWidget>
T& child(const QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("%s has no %s", qPrintable(parent.objectName()), name);
    return *found;
}

bool isChecked(const QDialog& dialog, const char* option)
{
    return child<QRadioButton>(dialog, option).isChecked();
}

QString textOf(const QDialog& dialog, const char* field)
{
    return child<QLineEdit>(dialog, field).text();
}

// An enabled Apply button is the tests' sign that the dialog holds edits not yet applied.
bool applyEnabled(const QDialog& dialog)
{
    return child<QPushButton>(dialog, "cmdApply").isEnabled();
}

// Taken as QAbstractButton so radio buttons and push buttons share this helper; click() fires the
// same signals as a user click, so the dialog's toggle handlers run.
void click(const QDialog& dialog, const char* button)
{
    child<QAbstractButton>(dialog, button).click();
}

// The tests compare this whole ordered list, so one extra or missing dialog fails them.
QStringList shownKinds(const ScriptedDialogs& dialogs)
{
    QStringList kinds;
    for (const ScriptedDialogs::Shown& shown : dialogs.shown())
        kinds.append(shown.kind);
    return kinds;
}

// Serves as the tag-column probe: the tests expect 8 columns when the own encoder or
// EncoderKind::SoundVq is in use, and 6 with EncoderKind::Ntt.
int columnCount(const MainWindow& window)
{
    return window.lvwFiles()->rows().columnCount();
}

// The options dialog is shown, the steps act on it as the user would, and
// a dialog they leave open is closed by its frame.
void answerOptions(ScriptedDialogs& dialogs, const std::function<void(QDialog&)>& steps)
{
    dialogs.answerDialog([steps](QDialog& dialog) {
        dialog.show();
        steps(dialog);
        if (dialog.isVisible())
            dialog.close();
        // After a close by the frame this is Rejected unless the steps already accepted the
        // dialog; ScriptedDialogs hands it back as the dialog's result.
        return dialog.result();
    });
}

// Answers the next dialog by rejecting it without showing it, as a cancelled chooser would.
void cancelFolderChooser(ScriptedDialogs& dialogs)
{
    dialogs.answerDialog([](QDialog& chooser) {
        chooser.reject();
        return chooser.result();
    });
}

// Records whether the chooser hides its recurse box, then opens the folder and reports Accepted.
// recurseHidden, when given, must outlive the queued answer; the tests pass a local that lives
// until showOptions returns.
void chooseFolder(ScriptedDialogs& dialogs, const QString& folder, bool* recurseHidden = nullptr)
{
    dialogs.answerDialog([folder, recurseHidden](QDialog& dialog) {
        auto& chooser = static_cast<BrowseDirDialog&>(dialog);
        if (recurseHidden)
            *recurseHidden = chooser.recurseBox()->isHidden();
        chooser.openFolder(folder);
        return int(QDialog::Accepted);
    });
}
}

// Breaks a copy of the program folder.
using Breakage = std::function<void(const QString&)>;
// Lets QTest::addColumn and QFETCH carry a std::function as a data column.
Q_DECLARE_METATYPE(Breakage)

class OptionsDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Each test's world stays until its dialogs are checked here.
    void cleanup()
    {
        // The dialogs are reached through whichever world the test built; each test here emplaces
        // only one of env_ and fixture_. The pointer must be read before either reset, because
        // resetting destroys the dialogs it points to.
        const ScriptedDialogs* dialogs = env_ ? &env_->dialogs() : fixture_ ? &fixture_->env().dialogs() : nullptr;
        const int unexpected = dialogs ? dialogs->unexpectedCount() : 0;
        fixture_.reset();
        env_.reset();
        // Compared only after both resets, so a failure here still leaves the next test without a
        // stale world.
        QCOMPARE(unexpected, 0);
    }

    // Each row pairs an object name with the exact caption the user sees, including the & mnemonic
    // markers on the buttons.
    void everyControlCarriesItsCaption_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("window") << "frmOptions" << "Options";
        QTest::newRow("encoding frame") << "frmEncoding" << "Encoding options:";
        QTest::newRow("NTT") << "optEncoder0" << "Use built-in NTT encoder";
        QTest::newRow("Yamaha") << "optEncoder1" << "Use external Yamaha encoder";
        QTest::newRow("Tolvane's own") << "optEncoder2" << "Use Tolvane's own TwinVQ encoder";
        QTest::newRow("path label") << "Label3" << "Path:";
        QTest::newRow("SoundVQ browse") << "cmdBrowseSVQ" << "Browse";
        QTest::newRow("program frame") << "fraProgOptions" << "Program Options:";
        QTest::newRow("temp label") << "Label1" << "Temp file location:";
        QTest::newRow("beside source") << "optTempDirLoc0" << "Same directory as MP3 file";
        QTest::newRow("system temp") << "optTempDirLoc1" << "System temp. dir";
        QTest::newRow("specified") << "optTempDirLoc2" << "Specified location:";
        QTest::newRow("folder browse") << "cmdBrowseSpecLoc" << "Browse";
        QTest::newRow("ideas") << "Label2" << "Any ideas for more options/features???  Let us know:";
        QTest::newRow("mail") << "lblMail" << "support@brellis.example";
        QTest::newRow("OK") << "cmdOK" << "&OK";
        QTest::newRow("Cancel") << "cmdCancel" << "&Cancel";
        QTest::newRow("Apply") << "cmdApply" << "&Apply";
    }

    void everyControlCarriesItsCaption()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        TestEnvironment& env = env_.emplace();
        auto window = start(env);
        QString shownCaption;
        answerOptions(env.dialogs(), [&](QDialog& dialog) {
            // The "window" row names the dialog itself, which findChild never returns, so the
            // dialog is matched first; findChild then searches all descendants.
            QWidget* control = dialog.objectName() == name ? &dialog : dialog.findChild<QWidget*>(name);
            QVERIFY(control);
            // Buttons and radio buttons give text(), labels text(), frames title(); anything else,
            // here the dialog itself, falls back to its window title.
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                shownCaption = button->text();
            else if (auto* label = qobject_cast<QLabel*>(control))
                shownCaption = label->text();
            else if (auto* frame = qobject_cast<QGroupBox*>(control))
                shownCaption = frame->title();
            else
                shownCaption = control->windowTitle();
        });
        // showOptions returns only after the scripted handler has run, so shownCaption is filled
        // by now.
        OptionsDialog::showOptions(*window);
        QCOMPARE(shownCaption, caption);
    }

    void showsWhichNttEncoderIsUsed_data()
    {
        QTest::addColumn<QString>("encoderAt");
        QTest::addColumn<QString>("shown");
        // %1 is the program folder and %2 the user's data folder; both are filled in by the
        // comparison below.
        QTest::newRow("none") << QString() << "VQenc.exe not found: put it into %1 or %2";
        QTest::newRow("in the program folder") << "program" << "Uses %1/VQenc.exe";
        QTest::newRow("in the user's folder") << "data" << "Uses %2/VQenc.exe";
    }

    void showsWhichNttEncoderIsUsed()
    {
        QFETCH(QString, encoderAt);
        QFETCH(QString, shown);
        TestEnvironment& env = env_.emplace();
        if (!encoderAt.isEmpty())
            env.writeFile(encoderAt + "/VQenc.exe", "MZ");
        auto window = start(env);
        QString label;
        answerOptions(env.dialogs(), [&label](QDialog& dialog) { label = child<QLabel>(dialog, "lblNttPath").text(); });
        OptionsDialog::showOptions(*window);
        // Traced: with encoderAt "program", the row's "Uses %1/VQenc.exe" becomes "Uses " followed
        // by env.programFolder() and "/VQenc.exe".
        QCOMPARE(label, QString(shown).replace("%1", env.programFolder()).replace("%2", env.path("data")));
    }

    void showsWhetherTolvanesOwnEncoderCanRun_data()
    {
        QTest::addColumn<Breakage>("breakIt");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QStringList>("shown");
        // A no-op, so the installed copy stays whole and the option must be enabled.
        QTest::newRow("program and tables in place") << Breakage([](const QString&) {})
                                                     << true << QStringList{"Comes with Tolvane; writes all four tags"};
        QTest::newRow("tables missing") << Breakage([](const QString& folder) {
            QFile::remove(folder + "/twinvq-tables.bin");
        }) << false << QStringList{"Not available: ", "'%1/twinvq-tables.bin'"};
        // Flips every bit of the byte at the file's midpoint, so the size is unchanged but the
        // content differs; the label must report damage, not a missing file.
        QTest::newRow("tables damaged") << Breakage([](const QString& folder) {
            QFile tables(folder + "/twinvq-tables.bin");
            QVERIFY(tables.open(QIODevice::ReadWrite));
            QVERIFY(tables.seek(tables.size() / 2));
            // peek reads without moving the position, so the write overwrites the same byte; for a
            // 1000-byte file that is byte 500.
            const char byte = tables.peek(1).at(0);
            tables.write(QByteArray(1, char(~byte)));
        }) << false << QStringList{"Not available: ", "'%1/twinvq-tables.bin' is damaged"};
        QTest::newRow("program missing") << Breakage([](const QString& folder) {
            QFile::remove(folder + "/tolvane-twinvq");
        }) << false << QStringList{"Not available: ", "%1/tolvane-twinvq is missing"};
    }

    // A copy of the program folder, broken as the row says: the choice is
    // offered only when the program and whole tables are there.
    void showsWhetherTolvanesOwnEncoderCanRun()
    {
        QFETCH(Breakage, breakIt);
        QFETCH(bool, available);
        QFETCH(QStringList, shown);
        TestEnvironment& env = env_.emplace();
        env.installOwnEncoder();
        breakIt(env.programFolder());
        auto window = start(env);
        bool enabled = false;
        QString label;
        answerOptions(env.dialogs(), [&](QDialog& dialog) {
            enabled = child<QRadioButton>(dialog, "optEncoder2").isEnabled();
            label = child<QLabel>(dialog, "lblOwnEncoder").text();
        });
        OptionsDialog::showOptions(*window);
        QCOMPARE(enabled, available);
        // The first part must be the label's prefix, and every part, with %1 replaced by the
        // program folder, must appear somewhere in it.
        QVERIFY2(label.startsWith(shown.first()), qPrintable(label));
        for (const QString& part : shown)
            QVERIFY2(label.contains(QString(part).replace("%1", env.programFolder())), qPrintable(label));
    }

    void choosingTolvanesOwnEncoderShowsEveryTag()
    {
        TestEnvironment& env = env_.emplace();
        env.installOwnEncoder();
        // Starts on the built-in encoder, which shows 6 columns, so the switch to 8 is visible.
        env.settings().save("Settings", "UseEncoder", "0");
        auto window = start(env);
        QCOMPARE(columnCount(*window), 6);
        answerOptions(env.dialogs(), [](QDialog& dialog) {
            click(dialog, "optEncoder2");
            QVERIFY(applyEnabled(dialog));
            click(dialog, "cmdOK");
        });
        OptionsDialog::showOptions(*window);
        // Picking the own encoder opens no chooser and no message, so the options dialog is the
        // only dialog shown.
        QCOMPARE(shownKinds(env.dialogs()), QStringList{"frmOptions"});
        QCOMPARE(env.settings().get("Settings", "UseEncoder"), QString("2"));
        QCOMPARE(env.context().useEncoder, EncoderKind::Own);
        QCOMPARE(columnCount(*window), 8);
        // The artist field of the tag editor becomes visible once the chosen encoder writes tags.
        QVERIFY(!window->tagEditor()->txtArtist->isHidden());
    }

    void opensWithTheStoredChoices_data()
    {
        QTest::addColumn<QString>("tempDirLoc");
        QTest::addColumn<QString>("tempSpecLoc");
        QTest::addColumn<int>("encoder");
        QTest::addColumn<QString>("svqPath");
        QTest::addColumn<QString>("expectedTempOption");
        QTest::addColumn<QString>("expectedEncoderOption");
        QTest::newRow("nothing stored") << QString() << QString() << 0 << QString() << "optTempDirLoc0" << "optEncoder0";
        QTest::newRow("system temp") << "1" << QString() << 0 << QString() << "optTempDirLoc1" << "optEncoder0";
        QTest::newRow("specified folder, SoundVQ") << "2" << "/music/tmp" << 1 << "/opt/svq/SVQbatch.exe"
                                                   << "optTempDirLoc2" << "optEncoder1";
        QTest::newRow("Tolvane's own encoder") << "1" << QString() << 2 << QString() << "optTempDirLoc1" << "optEncoder2";
        // Out-of-range, negative and fractional indices all fall back to the first option; encoder
        // 3 likewise falls back to optEncoder0. The fields still show whatever text was stored.
        QTest::newRow("indices beyond the options") << "3" << "/music/tmp" << 3 << "/opt/svq/SVQbatch.exe"
                                                    << "optTempDirLoc0" << "optEncoder0";
        QTest::newRow("negative index") << "-1" << QString() << 0 << QString() << "optTempDirLoc0" << "optEncoder0";
        QTest::newRow("fractional index") << "1.5" << QString() << 0 << QString() << "optTempDirLoc0" << "optEncoder0";
    }

    void opensWithTheStoredChoices()
    {
        QFETCH(QString, tempDirLoc);
        QFETCH(QString, tempSpecLoc);
        QFETCH(int, encoder);
        QFETCH(QString, svqPath);
        QFETCH(QString, expectedTempOption);
        QFETCH(QString, expectedEncoderOption);
        TestEnvironment& env = env_.emplace();
        // An empty value leaves TempDirLoc unset rather than storing an empty string, which is the
        // "nothing stored" case.
        if (!tempDirLoc.isEmpty())
            env.settings().save("Settings", "TempDirLoc", tempDirLoc);
        env.settings().save("Settings", "TempSpecLoc", tempSpecLoc);
        env.settings().save("Settings", "svqbatchpath", svqPath);
        env.settings().save("Settings", "UseEncoder", QString::number(encoder));
        auto window = start(env);
        answerOptions(env.dialogs(), [&](QDialog& dialog) {
            QVERIFY(isChecked(dialog, qPrintable(expectedTempOption)));
            QVERIFY(isChecked(dialog, qPrintable(expectedEncoderOption)));
            QCOMPARE(textOf(dialog, "txtTempSpecLoc"), tempSpecLoc);
            QCOMPARE(textOf(dialog, "txtSVQLocation"), svqPath);
            // A freshly opened dialog counts as unchanged, even when it loaded out-of-range
            // values.
            QVERIFY(!applyEnabled(dialog));
        });
        OptionsDialog::showOptions(*window);
        QCOMPARE(shownKinds(env.dialogs()), QStringList{"frmOptions"});
    }

    void openingWithAnEmptyChoiceOpensItsChooser_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("chooser");
        QTest::addColumn<QString>("option");
        QTest::newRow("specified location without a folder") << "TempDirLoc" << "2" << "frmBrowseDir" << "optTempDirLoc2";
        // "files" is the kind recorded for the file chooser and "frmBrowseDir" the kind for the
        // folder chooser.
        QTest::newRow("SoundVQ encoder without a path") << "UseEncoder" << "1" << "files" << "optEncoder1";
    }

    void openingWithAnEmptyChoiceOpensItsChooser()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, chooser);
        QFETCH(QString, option);
        TestEnvironment& env = env_.emplace();
        env.settings().save("Settings", key, value);
        auto window = start(env);
        // Queued before showOptions, because the chooser opens while the stored choices are
        // loaded, ahead of the options dialog itself.
        if (chooser == "files")
            env.dialogs().answerFiles(std::nullopt);
        else
            cancelFolderChooser(env.dialogs());
        answerOptions(env.dialogs(), [&](QDialog& dialog) {
            QVERIFY(isChecked(dialog, qPrintable(option)));
            QVERIFY(!applyEnabled(dialog));
        });
        OptionsDialog::showOptions(*window);
        // The chooser is recorded before frmOptions; cancelling it still leaves the loaded option
        // checked and Apply disabled.
        QCOMPARE(shownKinds(env.dialogs()), (QStringList{chooser, "frmOptions"}));
    }

    void yamahaWithoutPathBrowsesAtOnceAndApplyFallsBack()
    {
        TestEnvironment& env = env_.emplace();
        auto window = start(env);
        // The file chooser is expected to open at this default location, as checked against
        // shown()[1].text afterwards.
        const QString preset = env.context().paths().svqDefaultLocation();
        answerOptions(env.dialogs(), [&](QDialog& dialog) {
            // Queued just before the click, because selecting optEncoder1 with an empty path opens
            // the file chooser at once; nullopt answers it as cancelled.
            env.dialogs().answerFiles(std::nullopt);
            click(dialog, "optEncoder1");
            QCOMPARE(shownKinds(env.dialogs()).last(), QString("files"));
            QVERIFY(isChecked(dialog, "optEncoder1"));
            QCOMPARE(textOf(dialog, "txtSVQLocation"), QString());
            QVERIFY(applyEnabled(dialog));

            // Apply with the path still empty shows kNotFound, which the queued Ok answers; the
            // dialog then falls back to optEncoder0 and has nothing left to apply.
            env.dialogs().answerMessage(QMessageBox::Ok);
            click(dialog, "cmdApply");
            QVERIFY(isChecked(dialog, "optEncoder0"));
            QVERIFY(!applyEnabled(dialog));
        });
        OptionsDialog::showOptions(*window);

        QCOMPARE(shownKinds(env.dialogs()), (QStringList{"frmOptions", "files", "message"}));
        QCOMPARE(env.dialogs().shown()[1].text, preset);
        QCOMPARE(env.dialogs().shown()[2].caption, QString("Tolvane"));
        QCOMPARE(env.dialogs().shown()[2].text, kNotFound);
        // The fallback is what gets stored: UseEncoder "0" and an empty, not absent, svqbatchpath.
        QCOMPARE(env.settings().get("Settings", "UseEncoder"), QString("0"));
        QCOMPARE(env.settings().get("Settings", "svqbatchpath", "absent"), QString());
        QCOMPARE(env.context().useEncoder, EncoderKind::Ntt);
        QCOMPARE(columnCount(*window), 6);
        // The cancelled chooser still leaves the window's shared file dialog holding the preset
        // location.
        QCOMPARE(window->fileDialog().fileName(), preset);
    }

    void missingEncoderIsStoredAnyway()
    {
        TestEnvironment& env = env_.emplace();
        auto window = start(env);
        const QString gone = env.path("removed/SVQbatch.exe");
        answerOptions(env.dialogs(), [&](QDialog& dialog) {
            // The path is typed before the option is clicked, so the click finds a path and opens
            // no chooser.
            QTest::keyClicks(&child<QLineEdit>(dialog, "txtSVQLocation"), gone);
            click(dialog, "optEncoder1");
            env.dialogs().answerMessage(QMessageBox::Ok);
            click(dialog, "cmdOK");
        });
        OptionsDialog::showOptions(*window);
        // OK only warns about the missing file; the typed path is kept in both the settings and
        // the context, while the encoder falls back to "0".
        QCOMPARE(shownKinds(env.dialogs()), (QStringList{"frmOptions", "message"}));
        QCOMPARE(env.settings().get("Settings", "svqbatchpath"), gone);
        QCOMPARE(env.context().svqPath, gone);
        QCOMPARE(env.settings().get("Settings", "UseEncoder"), QString("0"));
    }

    void browsedEncoderIsUsedAndStaysInTheSharedDialog()
    {
        TestEnvironment& env = env_.emplace();
        // writeFile returns the full path of the file it creates, which is what the chooser hands
        // back below.
        const QString encoder = env.writeFile("apps/svq/SVQbatch.exe", "MZ");
        auto window = start(env);
        answerOptions(env.dialogs(), [&](QDialog& dialog) {
            env.dialogs().answerFiles(QStringList{encoder});
            // Browsing fills the path field and also selects optEncoder1.
            click(dialog, "cmdBrowseSVQ");
            QCOMPARE(textOf(dialog, "txtSVQLocation"), encoder);
            QVERIFY(isChecked(dialog, "optEncoder1"));
            QVERIFY(applyEnabled(dialog));
            click(dialog, "cmdOK");
            // OK both applies the choices and accepts the dialog.
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        });
        OptionsDialog::showOptions(*window);

        QCOMPARE(shownKinds(env.dialogs()), (QStringList{"frmOptions", "files"}));
        // The chooser opens at the default location, not at the path the field held before.
        QCOMPARE(env.dialogs().shown()[1].text, env.context().paths().svqDefaultLocation());
        QCOMPARE(env.settings().get("Settings", "svqbatchpath"), encoder);
        QCOMPARE(env.settings().get("Settings", "UseEncoder"), QString("1"));
        QCOMPARE(env.context().svqPath, encoder);
        QCOMPARE(env.context().useEncoder, EncoderKind::SoundVq);
        QCOMPARE(columnCount(*window), 8);
        QVERIFY(!window->tagEditor()->txtArtist->isHidden());
        // The window's shared file dialog keeps the chosen file, so the next browse starts there.
        QCOMPARE(window->fileDialog().fileName(), encoder);
        window->close();
        // Closing the window stores the folder of the last chosen file, with a trailing slash,
        // under Path.
        QCOMPARE(env.settings().get("Settings", "Path"), env.path("apps/svq/"));
    }

    void specifiedLocationWithoutFolderOpensTheChooser_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("chooser cancelled") << false;
        QTest::newRow("folder chosen") << true;
    }

    void specifiedLocationWithoutFolderOpensTheChooser()
    {
        QFETCH(bool, chosen);
        TestEnvironment& env = env_.emplace();
        auto window = start(env);
        // Empty when the chooser is cancelled, so the test expects an empty TempSpecLoc to be
        // stored, not an absent one.
        const QString folder = chosen ? env.path("scratch") : QString();
        QDir().mkpath(env.path("scratch"));
        bool recurseHidden = false;
        answerOptions(env.dialogs(), [&](QDialog& dialog) {
            // Queued before the click, because choosing optTempDirLoc2 with an empty folder field
            // opens the folder chooser.
            if (chosen)
                chooseFolder(env.dialogs(), folder, &recurseHidden);
            else
                cancelFolderChooser(env.dialogs());
            click(dialog, "optTempDirLoc2");
            QVERIFY(isChecked(dialog, "optTempDirLoc2"));
            QCOMPARE(textOf(dialog, "txtTempSpecLoc"), folder);
            QVERIFY(applyEnabled(dialog));
            click(dialog, "cmdOK");
        });
        OptionsDialog::showOptions(*window);

        QCOMPARE(shownKinds(env.dialogs()), (QStringList{"frmOptions", "frmBrowseDir"}));
        QCOMPARE(env.dialogs().shown()[1].caption, QString("Browse to temp dir..."));
        // Only chooseFolder records the recurse box, so a cancelled chooser leaves false; the
        // folder chooser must hide recursion when it opens for the temp folder.
        QCOMPARE(recurseHidden, chosen);
        QCOMPARE(env.settings().get("Settings", "TempDirLoc"), QString("2"));
        QCOMPARE(env.settings().get("Settings", "TempSpecLoc", "absent"), folder);
        QCOMPARE(env.context().tempFolder, folder);
    }

    void appliedTempLocationServesTheNextFile_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("typedFolder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("beside the source") << "optTempDirLoc0" << QString() << QString();
        // Resulting context.tempFolder per option: empty for beside the source, QDir::tempPath()
        // for system temp, and the typed folder for a specified one.
        QTest::newRow("system temp") << "optTempDirLoc1" << QString() << QDir::tempPath();
        QTest::newRow("another folder") << "optTempDirLoc2" << "/srv/wav-temp" << "/srv/wav-temp";
    }

    void appliedTempLocationServesTheNextFile()
    {
        QFETCH(QString, option);
        QFETCH(QString, typedFolder);
        QFETCH(QString, expected);
        TestEnvironment& env = env_.emplace();
        // Starting from a specified /old/temp shows that each option replaces it, and that Apply
        // alone does so without OK.
        env.settings().save("Settings", "TempDirLoc", "2");
        env.settings().save("Settings", "TempSpecLoc", "/old/temp");
        auto window = start(env);
        QCOMPARE(env.context().tempFolder, QString("/old/temp"));
        answerOptions(env.dialogs(), [&](QDialog& dialog) {
            // The stored folder is cleared and the new one typed before the option is clicked, so
            // optTempDirLoc2 finds a folder and opens no chooser.
            if (!typedFolder.isEmpty()) {
                QLineEdit& folderField = child<QLineEdit>(dialog, "txtTempSpecLoc");
                folderField.clear();
                QTest::keyClicks(&folderField, typedFolder);
            }
            click(dialog, qPrintable(option));
            click(dialog, "cmdApply");
            QVERIFY(!applyEnabled(dialog));
            // The context is already updated while the dialog is still open.
            QCOMPARE(env.context().tempFolder, expected);
        });
        OptionsDialog::showOptions(*window);
        QCOMPARE(shownKinds(env.dialogs()), QStringList{"frmOptions"});
    }

    void tempFolderChangeServesTheNextFileOfARun()
    {
        // Runs a real decode and encode with the built-in encoder, so the temp folder choice is
        // seen in action.
        EngineFixture& fixture = fixture_.emplace(EngineFixture::Encoder::Ntt);
        const QString mp3 = fixture.makeMp3("music/tune.mp3", {"-b", "160"});
        const QString wavTemp = fixture.env().path("wav-temp");
        QDir().mkpath(wavTemp);
        answerOptions(fixture.env().dialogs(), [&](QDialog& dialog) {
            // Typed first so the click opens no chooser; OK then stores the folder and selects it
            // for the run.
            QTest::keyClicks(&child<QLineEdit>(dialog, "txtTempSpecLoc"), wavTemp);
            click(dialog, "optTempDirLoc2");
            click(dialog, "cmdOK");
        });
        OptionsDialog::showOptions(fixture.window());

        fixture.queue(mp3);
        fixture.startRun();
        fixture.runToEnd();
        // Green marks the queued file as finished without error.
        QCOMPARE(fixture.window().lvwFiles()->rows().row(0).status, QueueRow::Status::Green);
        const QString log = fixture.logText();
        // In a private folder of the file's own inside the chosen one.
        const QRegularExpression decoded("Current file: '" + QRegularExpression::escape(wavTemp) + "/tolvane-[^/]+/tune\\.wav'");
        QVERIFY2(log.contains(decoded), qPrintable(log));
        // Nothing, hidden entries included, may remain in the chosen folder, so the run removes
        // its private folder when done.
        QCOMPARE(QDir(wavTemp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    void okWithNothingChangedStoresAndApplies()
    {
        TestEnvironment& env = env_.emplace();
        auto window = start(env);
        // A fresh start leaves all four keys unset.
        for (const char* key : {"TempSpecLoc", "TempDirLoc", "svqbatchpath", "UseEncoder"})
            QCOMPARE(env.settings().get("Settings", key, "absent"), QString("absent"));
        answerOptions(env.dialogs(), [&](QDialog& dialog) {
            QVERIFY(!applyEnabled(dialog));
            // OK closes the dialog even with no edits.
            click(dialog, "cmdOK");
            QVERIFY(!dialog.isVisible());
        });
        OptionsDialog::showOptions(*window);
        // OK with nothing changed still writes every key: TempSpecLoc empty, TempDirLoc "0" and
        // svqbatchpath empty.
        QCOMPARE(env.settings().get("Settings", "TempSpecLoc", "absent"), QString());
        QCOMPARE(env.settings().get("Settings", "TempDirLoc"), QString("0"));
        QCOMPARE(env.settings().get("Settings", "svqbatchpath", "absent"), QString());
        // Without VQenc.exe the encoder in use is Tolvane's own.
        QCOMPARE(env.settings().get("Settings", "UseEncoder"), QString("2"));
        QCOMPARE(columnCount(*window), 8);
    }

    void cancelAndCloseBoxDiscardEdits_data()
    {
        QTest::addColumn<bool>("byCloseBox");
        QTest::newRow("Cancel") << false;
        QTest::newRow("close box") << true;
    }

    void cancelAndCloseBoxDiscardEdits()
    {
        QFETCH(bool, byCloseBox);
        TestEnvironment& env = env_.emplace();
        // The file exists, so checking optEncoder1 after typing its path opens neither a chooser
        // nor a message.
        const QString encoder = env.writeFile("apps/SVQbatch.exe", "MZ");
        auto window = start(env);
        int result = -1;
        answerOptions(env.dialogs(), [&](QDialog& dialog) {
            QTest::keyClicks(&child<QLineEdit>(dialog, "txtSVQLocation"), encoder);
            // Typing alone enables Apply, before any option changes.
            QVERIFY(applyEnabled(dialog));
            click(dialog, "optEncoder1");
            click(dialog, "optTempDirLoc1");
            if (byCloseBox)
                dialog.close();
            else
                click(dialog, "cmdCancel");
            result = dialog.result();
        });
        OptionsDialog::showOptions(*window);
        QCOMPARE(result, int(QDialog::Rejected));
        // Neither Cancel nor the close box may store anything or change the context, which keeps
        // the own encoder, empty paths and 8 columns.
        for (const char* key : {"TempSpecLoc", "TempDirLoc", "svqbatchpath", "UseEncoder"})
            QCOMPARE(env.settings().get("Settings", key, "absent"), QString("absent"));
        QCOMPARE(env.context().useEncoder, EncoderKind::Own);
        QCOMPARE(env.context().svqPath, QString());
        QCOMPARE(env.context().tempFolder, QString());
        QCOMPARE(columnCount(*window), 8);
    }

    void mailLabelOpensTheMailer()
    {
        TestEnvironment& env = env_.emplace();
        auto window = start(env);
        // child's default QWidget type is enough for a mouse click on the label.
        answerOptions(env.dialogs(), [](QDialog& dialog) { QTest::mouseClick(&child(dialog, "lblMail"), Qt::LeftButton); });
        OptionsDialog::showOptions(*window);
        // Clicking the mail label asks the opener for exactly one mailto URL built from the
        // label's text.
        QCOMPARE(env.opener().opened(), QList<QUrl>{QUrl("mailto:support@brellis.example")});
    }

private:
    // Optional so each test emplaces a fresh world and cleanup destroys it after checking its
    // dialogs; fixture_ is used only by the engine-run test.
    std::optional<TestEnvironment> env_;
    std::optional<EngineFixture> fixture_;
};

// QTEST_MAIN creates the application and runs each private slot; the moc include is required for a
// Q_OBJECT class declared in a .cpp file.
QTEST_MAIN(OptionsDialogTest)
#include "tst_options_dialog.moc"
