/*
 * Tests the prompt that offers the external encoder at start-up, before the main window opens. The
 * tests expect it only when all four conditions hold: the stored svqbatchpath sits at the standard
 * place, matched regardless of letter case; the start is not a first run; the built-in encoder is
 * in use, chosen or by default; and CheckSVQAtStartup is not "No". Each test prepares files and
 * settings in a TestEnvironment and queues scripted answers. It then starts the main window,
 * sometimes twice with a close in between, and checks the dialogs shown, the stored UseEncoder and
 * CheckSVQAtStartup, and the shared context. Answers must be queued before start, because the
 * prompt appears while the window is being started.
 */
#include "TestEnvironment.h"

#include "options/OptionsDialog.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

namespace {
// The prompt's body text, compared verbatim with lblFound.
const QString kFound = QStringLiteral(
    "The Yamaha SoundVQ encoder was found installed on your system.  Tolvane ships with its own encoder, however it "
    "does not support everything (i.e. artist/copyright tags).  The built-in encoder is faster, however.  Would you "
    "like to use the SoundVQ encoder as your default encoder?");


// An account on the NTT encoder, chosen or by default: its VQenc.exe is in
// place.
void installNtt(const TestEnvironment& env)
{
    // A VQenc.exe in the program folder makes the built-in encoder the default; without it the
    // default is the own encoder, which is never prompted for.
    env.writeFile("program/VQenc.exe", "MZ stand-in");
}

// Does not seed a normal start, so each test decides whether this start counts as the first.
std::unique_ptr<MainWindow> start(TestEnvironment& env)
{
    return env.startMainWindow();
}

template <typename T>
T& child(const QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("%s has no %s", qPrintable(parent.objectName()), name);
    return *found;
}

QStringList shownKinds(const ScriptedDialogs& dialogs)
{
    QStringList kinds;
    for (const ScriptedDialogs::Shown& shown : dialogs.shown())
        kinds.append(shown.kind);
    return kinds;
}

// Ticks "Don't ask me this any more" as asked, then clicks the named
// button, or closes the prompt by its frame when no button is named.
void answerPrompt(ScriptedDialogs& dialogs, bool tick, const char* button)
{
    // The prompt is shown first so the tick, the button click and the close act on a visible
    // window; the dialog's own result is returned.
    dialogs.answerDialog([tick, button](QDialog& prompt) {
        prompt.show();
        child<QCheckBox>(prompt, "chkNoAsk").setChecked(tick);
        if (button)
            child<QPushButton>(prompt, button).click();
        else
            prompt.close();
        return prompt.result();
    });
}
}

class SvqFoundPromptTest : public QObject {
    Q_OBJECT
private slots:
    // Each test's world stays until its dialogs are checked here.
    void cleanup()
    {
        // Read before the reset destroys the dialogs; compared afterwards so a failure still frees
        // the world.
        const int unexpected = env_ ? env_->dialogs().unexpectedCount() : 0;
        env_.reset();
        QCOMPARE(unexpected, 0);
    }

    void promptIsShownBeforeTheMainWindowWithItsTexts()
    {
        TestEnvironment& env = env_.emplace();
        env.installSoundVqAtDefaultLocation();
        installNtt(env);
        env.seedNormalStart();
        QStringList texts;
        bool unticked = false;
        bool mainWindowExists = true;
        // Runs while the prompt is open, so frmMain being absent from the top-level widgets proves
        // the prompt comes first.
        env.dialogs().answerDialog([&](QDialog& prompt) {
            const QWidgetList windows = QApplication::topLevelWidgets();
            mainWindowExists = std::any_of(windows.cbegin(), windows.cend(),
                [](const QWidget* widget) { return widget->objectName() == "frmMain"; });
            texts = QStringList{prompt.windowTitle(), child<QLabel>(prompt, "Label1").text(),
                child<QLabel>(prompt, "lblFound").text(), child<QCheckBox>(prompt, "chkNoAsk").text(),
                child<QPushButton>(prompt, "cmdYes").text(), child<QPushButton>(prompt, "cmdNo").text()};
            unticked = !child<QCheckBox>(prompt, "chkNoAsk").isChecked();
            // Rejected, so the start just goes on; this test checks only the texts and the
            // unticked box.
            return int(QDialog::Rejected);
        });
        auto window = start(env);
        QVERIFY(!mainWindowExists);
        // The window title and Label1 both carry the same caption.
        QCOMPARE(texts, (QStringList{"SoundVQ Encoder Found", "SoundVQ Encoder Found", kFound,
                             "Don't ask me this any more", "&Yes", "&No"}));
        QVERIFY(unticked);
    }

    void promptNeedsAllFourConditions_data()
    {
        QTest::addColumn<QString>("installedAt");
        QTest::addColumn<bool>("firstRun");
        QTest::addColumn<QString>("useEncoder");
        QTest::addColumn<QString>("checkAtStartup");
        QTest::addColumn<bool>("nttEncoder");
        QTest::addColumn<QStringList>("shown");
        // Relative to the environment, where writeFile creates it.
        const QString standard = "wine/drive_c/Program Files/YAMAHA/SoundVQenc/SVQbatch.exe";
        QTest::newRow("all four hold") << standard << false << QString() << QString() << true
                                       << QStringList{"frmSVQFound"};
        // A differently cased path still counts as the standard place; a stored UseEncoder "0" and
        // CheckSVQAtStartup "Yes" still allow the prompt.
        QTest::newRow("standard place in other letter case")
            << "wine/drive_c/program files/yamaha/soundvqenc/svqbatch.exe" << false << "0" << "Yes"
            << true << QStringList{"frmSVQFound"};
        // On a first run only the first-run message appears, and no prompt.
        QTest::newRow("first run") << standard << true << QString() << QString() << true << QStringList{"message"};
        QTest::newRow("installed elsewhere") << "apps/SoundVQenc/SVQbatch.exe" << false << QString() << QString()
                                             << true << QStringList();
        QTest::newRow("not installed") << QString() << false << QString() << QString() << true << QStringList();
        QTest::newRow("SoundVQ already chosen") << standard << false << "1" << QString() << true << QStringList();
        QTest::newRow("asked not to") << standard << false << QString() << "No" << true << QStringList();
        // An account on Tolvane's own encoder, chosen or by default, is not asked.
        QTest::newRow("Tolvane's own encoder chosen") << standard << false << "2" << QString() << true << QStringList();
        QTest::newRow("nothing chosen, no VQenc.exe") << standard << false << QString() << QString() << false
                                                      << QStringList();
    }

    void promptNeedsAllFourConditions()
    {
        QFETCH(QString, installedAt);
        QFETCH(bool, firstRun);
        QFETCH(QString, useEncoder);
        QFETCH(QString, checkAtStartup);
        QFETCH(bool, nttEncoder);
        QFETCH(QStringList, shown);
        TestEnvironment& env = env_.emplace();
        if (nttEncoder)
            installNtt(env);
        if (!installedAt.isEmpty())
            env.settings().save("Settings", "svqbatchpath", env.writeFile(installedAt, "MZ stand-in"));
        if (!firstRun)
            env.seedNormalStart();
        if (!useEncoder.isEmpty())
            env.settings().save("Settings", "UseEncoder", useEncoder);
        if (!checkAtStartup.isEmpty())
            env.settings().save("Settings", "CheckSVQAtStartup", checkAtStartup);
        // Answers are queued in the order the dialogs appear: the first-run message, then the
        // prompt.
        if (firstRun)
            env.dialogs().answerMessage(QMessageBox::Ok);
        if (shown.contains("frmSVQFound"))
            answerPrompt(env.dialogs(), false, "cmdNo");
        auto window = start(env);
        QCOMPARE(shownKinds(env.dialogs()), shown);
    }

    void answerTakesEffectAndDecidesTheNextStart_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("storedEncoder");
        QTest::addColumn<QString>("storedCheck");
        QTest::addColumn<bool>("askedAgain");
        const QString absent = "absent";
        // Yes stores "1" and No stores "0". A tick stores "No" for CheckSVQAtStartup only together
        // with a button; closing by the frame stores nothing, even ticked.
        QTest::newRow("Yes") << QByteArray("cmdYes") << false << "1" << absent << false;
        QTest::newRow("Yes, box ticked") << QByteArray("cmdYes") << true << "1" << "No" << false;
        QTest::newRow("No") << QByteArray("cmdNo") << false << "0" << absent << true;
        QTest::newRow("No, box ticked") << QByteArray("cmdNo") << true << "0" << "No" << false;
        QTest::newRow("closed by its frame") << QByteArray() << false << absent << absent << true;
        QTest::newRow("closed by its frame, box ticked") << QByteArray() << true << absent << absent << true;
    }

    void answerTakesEffectAndDecidesTheNextStart()
    {
        QFETCH(QByteArray, button);
        QFETCH(bool, ticked);
        QFETCH(QString, storedEncoder);
        QFETCH(QString, storedCheck);
        QFETCH(bool, askedAgain);
        TestEnvironment& env = env_.emplace();
        const QString encoder = env.installSoundVqAtDefaultLocation();
        installNtt(env);
        env.seedNormalStart();
        answerPrompt(env.dialogs(), ticked, button.isEmpty() ? nullptr : button.constData());
        auto window = start(env);

        QCOMPARE(shownKinds(env.dialogs()), QStringList{"frmSVQFound"});
        QCOMPARE(env.settings().get("Settings", "UseEncoder", "absent"), storedEncoder);
        QCOMPARE(env.settings().get("Settings", "CheckSVQAtStartup", "absent"), storedCheck);
        // Traced: a stored "1" means EncoderKind::SoundVq with 8 columns; "0" or absent means
        // EncoderKind::Ntt with 6.
        const EncoderKind inUse = storedEncoder == "1" ? EncoderKind::SoundVq : EncoderKind::Ntt;
        QCOMPARE(env.context().useEncoder, inUse);
        QCOMPARE(window->lvwFiles()->rows().columnCount(), inUse == EncoderKind::SoundVq ? 8 : 6);
        // The found path is kept in the settings and the context whatever the answer.
        QCOMPARE(env.context().svqPath, encoder);
        QCOMPARE(env.settings().get("Settings", "svqbatchpath"), encoder);
        window->close();

        // A second start asks again only when the encoder stayed built-in and the box was not
        // ticked with a button.
        if (askedAgain)
            answerPrompt(env.dialogs(), false, "cmdNo");
        window = start(env);
        // Counted over both starts, since the shown list is never cleared between them.
        QCOMPARE(shownKinds(env.dialogs()).count("frmSVQFound"), askedAgain ? 2 : 1);
    }

    void switchingBackToNttAsksAgainUnlessTickedOnce_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::newRow("box never ticked") << false;
        QTest::newRow("box ticked once") << true;
    }

    void switchingBackToNttAsksAgainUnlessTickedOnce()
    {
        QFETCH(bool, ticked);
        TestEnvironment& env = env_.emplace();
        env.installSoundVqAtDefaultLocation();
        installNtt(env);
        env.seedNormalStart();
        answerPrompt(env.dialogs(), ticked, "cmdYes");
        auto window = start(env);
        QCOMPARE(env.context().useEncoder, EncoderKind::SoundVq);

        // Answered without showing the dialog: picking optEncoder0 and OK store UseEncoder "0".
        env.dialogs().answerDialog([](QDialog& options) {
            child<QRadioButton>(options, "optEncoder0").click();
            child<QPushButton>(options, "cmdOK").click();
            return options.result();
        });
        OptionsDialog::showOptions(*window);
        QCOMPARE(env.settings().get("Settings", "UseEncoder"), QString("0"));
        window->close();

        // Back on the built-in encoder, the prompt returns at the next start unless
        // CheckSVQAtStartup was stored as "No" by the first tick.
        if (!ticked)
            answerPrompt(env.dialogs(), false, "cmdNo");
        window = start(env);
        const QStringList expected = ticked ? QStringList{"frmSVQFound", "frmOptions"}
                                            : QStringList{"frmSVQFound", "frmOptions", "frmSVQFound"};
        QCOMPARE(shownKinds(env.dialogs()), expected);
    }

private:
    // Optional so each test gets a fresh world, destroyed in cleanup.
    std::optional<TestEnvironment> env_;
};

// QTEST_MAIN creates the application and runs each private slot; the moc include is required for a
// Q_OBJECT class declared in a .cpp file.
QTEST_MAIN(SvqFoundPromptTest)
#include "tst_svq_found_prompt.moc"
