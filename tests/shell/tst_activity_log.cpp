/*
 * Tests the activity log and the message center. It covers the time-stamped CRLF line format,
 * rotation of the live log into the old log across runs, loading a log into pending messages, and
 * falling back to the data folder when the program folder cannot be created. It also covers the
 * message window, which opens only with pending messages and empties them. Each test uses a fresh
 * TestEnvironment. init pins the default locale to US English, so the date and AM/PM patterns in
 * the regular expressions hold.
 */
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "core/ActivityLog.h"
#include "core/MessageCenter.h"
#include "shell/MessageWindow.h"

#include <QDialog>
#include <QFile>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

class ActivityLogTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void writesTimeStampedLinesWithCrLf()
    {
        TestEnvironment env;
        const ActivityLog& log = env.context().log();
        QVERIFY(!log.logExists());
        log.writeLog("Starting Tolvane");
        // A CRLF inside a message is written as is: in the expected text, the second line carries
        // no stamp of its own.
        log.writeLog("first\r\nsecond");
        QVERIFY(log.logExists());
        const QByteArray text = readAll(log.livePath());
        // Only the first stamp's layout is checked: a date, then optionally a time with AM or PM.
        // The second stamp must only be bracketed. The anchors make the file end in exactly one
        // CRLF.
        const QRegularExpression format(QStringLiteral(
            "^\\[\\d{1,2}/\\d{1,2}/\\d{4}( \\d{1,2}:\\d{2}:\\d{2} [AP]M)?\\] Starting Tolvane\r\n"
            "\\[[^\\]]+\\] first\r\nsecond\r\n$"));
        QVERIFY2(format.match(QString::fromUtf8(text)).hasMatch(), text.constData());
    }

    void rotationAppendsToTheOldLogAcrossRuns()
    {
        TestEnvironment env;
        const ActivityLog& log = env.context().log();
        // A live log left by an earlier run; rotating it moves its content into the old log and
        // leaves no live log behind.
        env.writeFile("program/Tolvane.log", "run one\r\n");
        log.rotateLog();
        QVERIFY(!log.logExists());
        // A log without a final line end gets one when it is rotated; a lone
        // CR ends a line too.
        env.writeFile("program/Tolvane.log", "run two a\rrun two b");
        log.rotateLog();
        // Trace: "run one\r\n" is kept, then "run two a\rrun two b" becomes "run two a\r\n" plus
        // "run two b\r\n", appended after it.
        QCOMPARE(readAll(log.oldPath()), QByteArray("run one\r\nrun two a\r\nrun two b\r\n"));
        QVERIFY(!log.logExists());
    }

    void rotatingWithoutALiveLogChangesNothing()
    {
        TestEnvironment env;
        env.context().log().rotateLog();
        // With no live log, rotation does not even create an empty old log.
        QVERIFY(!QFile::exists(env.context().log().oldPath()));
    }

    void loadedLogStartsWithALineBreak()
    {
        TestEnvironment env;
        env.writeFile("program/Tolvane.log", "[x] Starting Tolvane\r\n[y] Current file\r\n");
        MessageCenter messages;
        env.context().log().loadLogIntoMessages(messages);
        // The file's content comes through unchanged, with a CRLF put in front of it.
        QCOMPARE(messages.pendingMessages(), QString("\r\n[x] Starting Tolvane\r\n[y] Current file\r\n"));
    }

    void unwritableProgramFolderLosesNothingVisible()
    {
        TestEnvironment env;
        // A plain file named blocker means blocker/program cannot be made a folder, so the log has
        // to find another place.
        env.writeFile("blocker", "file");
        SettingsStore& settings = env.settings();
        AppContext context(Paths(env.path("blocker/program"), env.path("data/Tolvane"), env.winePrefix()), settings);
        context.log().writeLog("Starting Tolvane");
        QVERIFY(context.log().logExists());
        QCOMPARE(context.log().livePath(), env.path("data/Tolvane/Tolvane.log"));
        // The fallback is silent: no dialog is recorded.
        QVERIFY(env.dialogs().shown().isEmpty());
    }

    void messagesCarryTimeOnlyWhenAsked()
    {
        MessageCenter messages;
        // The second argument asks for a time: only the first message gets the parenthesised date,
        // and each message ends in CRLF.
        messages.addMessage("first", true);
        messages.addMessage("second", false);
        const QRegularExpression format(QStringLiteral("^\\(\\d{1,2}/\\d{1,2}/\\d{4}[^)]*\\) first\r\nsecond\r\n$"));
        QVERIFY2(format.match(messages.pendingMessages()).hasMatch(), qPrintable(messages.pendingMessages()));
    }

    void showMessagesOpensOnlyWithMessagesAndEmptiesThem()
    {
        TestEnvironment env;
        MessageCenter messages;
        // Nothing is pending, so no dialog is recorded at all.
        MessageWindow::showPending(messages, env.dialogs(), nullptr);
        QVERIFY(env.dialogs().shown().isEmpty());

        messages.addMessage("Cannot find file to encode...", false);
        QString shownText;
        env.dialogs().answerDialog([&shownText](QDialog& dialog) {
            shownText = static_cast<MessageWindow&>(dialog).text();
            return int(QDialog::Accepted);
        });
        MessageWindow::showPending(messages, env.dialogs(), nullptr);
        // The message is stored with CRLF but reaches the window's text with a single newline.
        QCOMPARE(shownText, QString("Cannot find file to encode...\n"));
        QCOMPARE(env.dialogs().shown().last().caption, QString("Message Window"));
        QVERIFY(messages.pendingMessages().isEmpty());
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    // A long line (a deep path) wraps inside the window instead of running
    // past its right edge.
    void messageWindowWrapsLongLines()
    {
        TestEnvironment env;
        MessageCenter messages;
        // Twenty repeats of a long folder name make one line far wider than the window.
        messages.addMessage("Cannot find file to encode: /home/someone/" + QString("very long folder name/").repeated(20)
                + "song.wav",
            true);
        bool fits = false;
        env.dialogs().answerDialog([&fits](QDialog& dialog) {
            dialog.show();
            const auto* text = dialog.findChild<QPlainTextEdit*>("txtMessages");
            // A horizontal scroll bar whose maximum is zero means no line runs past the right
            // edge. A missing text field, or a window that is never exposed, leaves fits false.
            fits = text && QTest::qWaitForWindowExposed(&dialog) && text->horizontalScrollBar()->maximum() == 0;
            return int(QDialog::Accepted);
        });
        MessageWindow::showPending(messages, env.dialogs(), nullptr);
        QVERIFY(fits);
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }
};

QTEST_MAIN(ActivityLogTest)
#include "tst_activity_log.moc"
