/*
 * Checks, at the default font and at half as large again, that the program's windows and dialogs
 * show every visible label, button and group box caption whole. cutTexts compares each widget's
 * needed size with its shown size, then maps it into each parent up to the window to find
 * clipping. cutTextsWhenShown shows the window first, so layouts have run before sizes are read.
 * Modal dialogs are checked from inside a scripted answer, armed before the action that opens them
 * and then rejected. Each scaled font is undone in cleanup from the font saved in initTestCase.
 */
#include "TestEnvironment.h"

#include "shell/MessageWindow.h"
#include "shell/RunPresenter.h"
#include "shell/StatusWindow.h"
#include "options/SvqFoundPrompt.h"
#include "platform/DesktopDialogs.h"
#include "queue/FileQueue.h"
#include "shell/MainWindow.h"
#include "core/MessageCenter.h"
#include "update/UpdateStatusWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

namespace {
QString describe(const QWidget& widget)
{
    // Reads the text through the generic property, so labels and buttons are described alike; only
    // the first 40 characters are kept, to keep failure lines short.
    const QString text = widget.property("text").toString();
    return widget.metaObject()->className() + QStringLiteral(" ") + widget.objectName() + QStringLiteral(" \"")
        + text.left(40) + QStringLiteral("\"");
}

// The size a widget needs to show its whole text: a word-wrapped label
// needs the height its text takes at its shown width.
QSize neededSize(const QWidget& widget)
{
    const auto* label = qobject_cast<const QLabel*>(&widget);
    // A word-wrapped label's size hint says nothing about its height at the width it got, so
    // heightForWidth gives that height. The zero width can never fail the width check.
    if (label && label->wordWrap())
        return QSize(0, label->heightForWidth(label->width()));
    // Group boxes are held to their minimum size hint, the least their caption and contents need,
    // rather than to their preferred size.
    if (qobject_cast<const QGroupBox*>(&widget))
        return widget.minimumSizeHint();
    return widget.sizeHint();
}

// Every shown label, button and frame caption of a window: its needed size
// fits its shown size, and no ancestor cuts it off.
QStringList cutTexts(QWidget& window)
{
    QStringList cut;
    QList<QWidget*> widgets;
    for (QLabel* each : window.findChildren<QLabel*>())
        widgets.append(each);
    for (QAbstractButton* each : window.findChildren<QAbstractButton*>())
        widgets.append(each);
    for (QGroupBox* each : window.findChildren<QGroupBox*>())
        widgets.append(each);
    for (QWidget* widget : widgets) {
        // Group boxes always count. Other widgets count only with a non-empty text, so icon-only
        // buttons are skipped, as is anything hidden within the window.
        const bool captioned = qobject_cast<QGroupBox*>(widget) || !widget->property("text").toString().isEmpty();
        if (!widget->isVisibleTo(&window) || !captioned)
            continue;
        const QSize needed = neededSize(*widget);
        // Example: a label needing 120x18 but shown at 110x18 is reported as "needs 120x18, shown
        // 110x18", and its ancestors are then not checked.
        if (needed.width() > widget->width() || needed.height() > widget->height()) {
            cut.append(describe(*widget) + QStringLiteral(" needs %1x%2, shown %3x%4")
                .arg(needed.width()).arg(needed.height()).arg(widget->width()).arg(widget->height()));
            continue;
        }
        // The widget's rectangle is mapped into each ancestor in turn. The walk stops at the first
        // ancestor that does not fully contain it, or at the window itself, so nothing above the
        // window is checked.
        for (QWidget* outer = widget->parentWidget(); outer; outer = outer->parentWidget()) {
            const QRect inOuter(widget->mapTo(outer, QPoint(0, 0)), widget->size());
            if (!outer->rect().contains(inOuter)) {
                cut.append(describe(*widget) + QStringLiteral(" is cut off by ") + describe(*outer));
                break;
            }
            if (outer == &window)
                break;
        }
    }
    return cut;
}

// Shows a window as the user would see it and lists the texts it cuts.
QStringList cutTextsWhenShown(QWidget& window)
{
    window.show();
    // A window that is never exposed becomes a cut entry, so the test fails rather than measuring
    // geometry that was never laid out.
    if (!QTest::qWaitForWindowExposed(&window))
        return {QStringLiteral("not exposed: ") + window.objectName()};
    // Lets pending layout and resize events run before any size is read.
    QApplication::processEvents();
    return cutTexts(window);
}

// Answers the next project dialog by checking it as shown, then cancelling.
void checkNextDialog(ScriptedDialogs& dialogs, QStringList& cut)
{
    // The dialog runs modally inside the action that opens it, so the answer must be armed before
    // that action; rejecting it ends the modal loop.
    dialogs.answerDialog([&cut](QDialog& dialog) {
        cut += cutTextsWhenShown(dialog);
        return int(QDialog::Rejected);
    });
}
}

class DialogTextTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // initTestCase keeps the untouched application font, so cleanup can restore it after each
    // scaled row.
    void cleanup() { QApplication::setFont(defaultFont_); }
    void initTestCase() { defaultFont_ = QApplication::font(); }

    void fontSizes_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("default font") << 1.0;
        QTest::newRow("font half as large again") << 1.5;
    }

    // Both window tests run once for each font scale listed in fontSizes_data.
    void everyWindowShowsItsWholeText_data() { fontSizes_data(); }
    void everyWindowShowsItsWholeText()
    {
        QFETCH(double, scale);
        setFontScale(scale);
        TestEnvironment env;
        env.seedNormalStart();
        // Setting the encoder on and installing it lets the encode click open the before-convert
        // dialog, which the list of dialogs at the end expects first.
        env.settings().save("Settings", "UseEncoder", "1");
        env.installSoundVqAtDefaultLocation();
        // A long folder and file name widen every text that shows the path; the file holds only a
        // short header tag, not audio.
        const QString song = env.writeFile("music/a rather long folder name/a song with a long name.wav", "RIFF");
        auto window = env.startMainWindow();
        // A fixed window size keeps the main window's check independent of its default geometry.
        window->resize(1000, 700);
        window->fileQueue().addFileToQueue(song);
        QStringList cut;
        cut += cutTextsWhenShown(*window);

        checkNextDialog(env.dialogs(), cut);
        QTest::mouseClick(window->cmdEncode(), Qt::LeftButton);
        checkNextDialog(env.dialogs(), cut);
        window->findChild<QAction*>("mnuOptions")->trigger();
        checkNextDialog(env.dialogs(), cut);
        // The chooser is closed without a cancel, so its folder is scanned.
        env.settings().save("Settings", "LastScanFolder", env.path("music"));
        QTest::mouseClick(window->cmdAddDir(), Qt::LeftButton);

        RunPresenter& presenter = window->runPresenter();
        // The status window is shown with a long path so it can be measured while visible;
        // statusOver ends it before the next check.
        presenter.showStatus({QStringLiteral("Encoding..."), QStringLiteral("Encoding file 1 of 1..."), song});
        cut += cutTextsWhenShown(*presenter.statusWindow());
        presenter.statusOver();

        // The update window is built on its own with a long progress line, since no update runs in
        // the test.
        UpdateStatusWindow update(window.get());
        update.setUpdateStatus(QStringLiteral("Downloading file 2 of 3: tolvane-update.exe (1234 KB)"));
        cut += cutTextsWhenShown(update);

        env.context().messages().addMessage(QStringLiteral("The file could not be converted."), true);
        checkNextDialog(env.dialogs(), cut);
        MessageWindow::showPending(env.context().messages(), env.dialogs(), window.get());

        checkNextDialog(env.dialogs(), cut);
        SvqFoundPrompt(env.context().settings(), env.dialogs()).ask();

        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        QStringList dialogs;
        for (const ScriptedDialogs::Shown& shown : env.dialogs().shown())
            dialogs.append(shown.kind);
        // The recorded kinds prove each expected dialog opened, in this order, and so went through
        // its check. A dialog that never opened would otherwise leave its check unrun without
        // failing.
        QCOMPARE(dialogs, (QStringList{"frmBeforeConvert", "frmOptions", "frmBrowseDir", "frmMessages", "frmSVQFound"}));
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    // The program's own texts in message boxes as the user sees them: the
    // first-run notice and the crash warning, the longest of them.
    void messageBoxesShowTheirWholeText_data() { fontSizes_data(); }
    void messageBoxesShowTheirWholeText()
    {
        QFETCH(double, scale);
        setFontScale(scale);
        QList<ScriptedDialogs::Shown> messages;
        {
            // The first environment is not seeded, which brings the first-run notice. The second
            // leaves a live log from an earlier start, which brings the crash warning and then a
            // dialog that is accepted.
            TestEnvironment env;
            env.dialogs().answerMessage(QMessageBox::Ok);
            env.startMainWindow();
            messages += env.dialogs().shown();
        }
        {
            TestEnvironment env;
            env.seedNormalStart();
            env.context().log().writeLog(QStringLiteral("Starting Tolvane"));
            env.dialogs().answerMessage(QMessageBox::Ok);
            env.dialogs().answerDialog([](QDialog&) { return int(QDialog::Accepted); });
            env.startMainWindow();
            messages += env.dialogs().shown();
        }
        QStringList cut;
        int boxes = 0;
        for (const ScriptedDialogs::Shown& shown : messages) {
            if (shown.kind != QStringLiteral("message"))
                continue;
            ++boxes;
            // Each recorded caption and text is put into a real message box with Yes and No
            // buttons, so the layout the user sees can be measured.
            const auto box = DesktopDialogs::messageBox(nullptr, shown.caption, shown.text, Dialogs::Icon::Information,
                QMessageBox::Yes | QMessageBox::No);
            cut += cutTextsWhenShown(*box);
        }
        // Two boxes are expected across both starts; without this count, a notice that never
        // appeared would pass unchecked.
        QCOMPARE(boxes, 2);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

private:
    static void setFontScale(double scale)
    {
        QFont font = QApplication::font();
        // Scales whatever the current application font is; each row still starts from the default,
        // because cleanup restores it.
        font.setPointSizeF(font.pointSizeF() * scale);
        QApplication::setFont(font);
    }

    QFont defaultFont_;
};

QTEST_MAIN(DialogTextTest)
#include "tst_dialog_text.moc"
