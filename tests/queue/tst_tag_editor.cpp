/*
 * Checks the tag editor beside the queue list: how it shows the tags of the selected rows, how
 * edits are marked and written back, and how encoder changes reshape the list columns and the
 * editor. initTestCase encodes three short MP3s tagged A/Art/same, B/Art/same and
 * C/Other/different. Rows 0 and 1 therefore differ only in title, while row 2 differs in
 * everything. Each test opens a real, active window through openWithFiles, because the editor
 * reacts to fields gaining and losing focus. State is read through the fields' text and colour,
 * multipleMark and the Apply and Restore buttons.
 */
#include "Mp3Fixture.h"
#include "QueueWindow.h"
#include "TestEnvironment.h"

#include "queue/FileQueue.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "queue/TagEditor.h"
#include "shell/MainWindow.h"
#include "web/WebPanel.h"

#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {
using Field = QueueRow::Field;

// Shown in place of a value that differs across the selected rows.
const QString kMultiple = QStringLiteral("(multiple)");

QColor textColour(const QLineEdit* field)
{
    // The Text colour of the palette is what the tests compare: kBlack for a plain value, kGrey
    // for the placeholder, kGreen for a value typed over it.
    return field->palette().color(QPalette::Text);
}

const QColor kBlack(0, 0, 0);
const QColor kGrey(128, 128, 128);
const QColor kGreen(0, 120, 0);
}

class TagEditorTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir fixtures_;
    // Filled in row order, so row i shows file i+1.
    QStringList mp3s_;

    // The real window, active so that fields take and lose the focus, with
    // the three fixture files listed.
    std::unique_ptr<QueueWindow> openWithFiles(TestEnvironment& env, quint8 encoder)
    {
        // The window must be active or clicks would not move focus between fields; returning
        // nullptr lets the caller fail with QVERIFY.
        auto window = std::make_unique<QueueWindow>(env, encoder);
        window->main().activateWindow();
        if (!QTest::qWaitForWindowActive(&window->main()))
            return nullptr;
        for (const QString& mp3 : mp3s_)
            window->main().fileQueue().addFileToQueue(mp3);
        return window;
    }

    static TagEditor& editor(QueueWindow& window) { return *window.main().tagEditor(); }

    // Clicks near the field's left edge, giving it focus as a user's click would.
    static void clickField(QLineEdit* field) { QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); }

    // One value per row in list order, so whole columns can be compared at once.
    static QStringList column(QueueWindow& window, Field field)
    {
        QStringList values;
        for (int row = 0; row < window.list().count(); ++row)
            values.append(window.value(row, field));
        return values;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QList<QStringList> tags{{"--tt", "A", "--ta", "Art", "--tc", "same"},
            {"--tt", "B", "--ta", "Art", "--tc", "same"}, {"--tt", "C", "--ta", "Other", "--tc", "different"}};
        for (qsizetype i = 0; i < tags.size(); ++i) {
            mp3s_.append(fixtures_.filePath(QString("%1.mp3").arg(i + 1)));
            QVERIFY(Mp3Fixture::encode(mp3s_.last(), 0.1, QStringList{"-b", "128"} + tags[i]));
        }
    }

    void twoRowsWithDifferentTitles()
    {
        TestEnvironment env;
        auto window = openWithFiles(env, 1);
        QVERIFY(window);
        TagEditor& tags = editor(*window);
        window->selectRows({0, 1});

        QCOMPARE(tags.txtTitle->text(), kMultiple);
        QCOMPARE(textColour(tags.txtTitle), kGrey);
        QCOMPARE(tags.txtArtist->text(), QString("Art"));
        QCOMPARE(tags.txtComment->text(), QString("same"));
        QCOMPARE(textColour(tags.txtComment), kBlack);
        QCOMPARE(tags.txtCopyright->text(), QString());
        // Selecting alone edits nothing, so Apply and Restore start disabled.
        QVERIFY(!tags.cmdApplyTag->isEnabled());
        QVERIFY(!tags.cmdRestoreTag->isEnabled());
    }

    void clickedMultipleLeftUntouchedChangesNothing()
    {
        TestEnvironment env;
        auto window = openWithFiles(env, 1);
        QVERIFY(window);
        TagEditor& tags = editor(*window);
        window->selectRows({0, 1});

        // Clicking a placeholder field empties it and sets its multiple mark, which is enough to
        // enable Apply.
        clickField(tags.txtTitle);
        QCOMPARE(tags.txtTitle->text(), QString());
        QCOMPARE(textColour(tags.txtTitle), kBlack);
        QVERIFY(tags.multipleMark(tags.txtTitle));
        QVERIFY(tags.cmdApplyTag->isEnabled());

        // Leaving the emptied field untouched puts the placeholder back and clears the mark, while
        // Apply and Restore stay enabled.
        clickField(tags.txtComment);
        QCOMPARE(tags.txtTitle->text(), kMultiple);
        QCOMPARE(textColour(tags.txtTitle), kGrey);
        QVERIFY(!tags.multipleMark(tags.txtTitle));
        QCOMPARE(textColour(tags.txtComment), kBlack);
        QVERIFY(tags.cmdApplyTag->isEnabled());
        QVERIFY(tags.cmdRestoreTag->isEnabled());

        // Applying writes nothing to the rows because no field holds a typed value, then disables
        // Apply.
        QTest::mouseClick(tags.cmdApplyTag, Qt::LeftButton);
        QCOMPARE(column(*window, Field::Title), (QStringList{"A", "B", "C"}));
        QCOMPARE(column(*window, Field::Comment), (QStringList{"same", "same", "different"}));
        QCOMPARE(tags.txtTitle->text(), kMultiple);
        QVERIFY(!tags.cmdApplyTag->isEnabled());
    }

    void typedTitleIsAppliedToEverySelectedRow()
    {
        TestEnvironment env;
        auto window = openWithFiles(env, 1);
        QVERIFY(window);
        TagEditor& tags = editor(*window);
        window->selectRows({0, 1});

        clickField(tags.txtTitle);
        // Text typed over a placeholder turns green and keeps its mark, also after focus moves to
        // another field.
        QTest::keyClicks(tags.txtTitle, "X");
        QCOMPARE(textColour(tags.txtTitle), kGreen);
        clickField(tags.txtArtist);
        QCOMPARE(tags.txtTitle->text(), QString("X"));
        QCOMPARE(textColour(tags.txtTitle), kGreen);
        QVERIFY(tags.multipleMark(tags.txtTitle));

        // Only marked fields are written. Titles of rows 0 and 1 become X, artist and comment were
        // never emptied and stay as they were, and row 2 is not selected.
        QTest::mouseClick(tags.cmdApplyTag, Qt::LeftButton);
        QCOMPARE(column(*window, Field::Title), (QStringList{"X", "X", "C"}));
        QCOMPARE(column(*window, Field::Artist), (QStringList{"Art", "Art", "Other"}));
        QCOMPARE(column(*window, Field::Comment), (QStringList{"same", "same", "different"}));
        // Column 4 is the Title column in the encoder 1 layout.
        QCOMPARE(window->cell(1, 4), QString("X"));
        QCOMPARE(tags.txtTitle->text(), QString("X"));
        // Once written, the value is plain again: black, with both buttons disabled.
        QCOMPARE(textColour(tags.txtTitle), kBlack);
        QVERIFY(!tags.cmdApplyTag->isEnabled());
        QVERIFY(!tags.cmdRestoreTag->isEnabled());
    }

    void enterAppliesAsTheButtonDoes_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter);
    }

    void enterAppliesAsTheButtonDoes()
    {
        QFETCH(int, key);
        TestEnvironment env;
        auto window = openWithFiles(env, 1);
        QVERIFY(window);
        TagEditor& tags = editor(*window);
        window->selectRows({0, 1});

        clickField(tags.txtTitle);
        QTest::keyClicks(tags.txtTitle, "X");
        // Return and keypad Enter inside a field apply as the button does.
        QTest::keyClick(tags.txtTitle, Qt::Key(key));
        QCOMPARE(column(*window, Field::Title), (QStringList{"X", "X", "C"}));
        QCOMPARE(textColour(tags.txtTitle), kBlack);
        QVERIFY(!tags.cmdApplyTag->isEnabled());
        // With nothing edited since, Enter changes nothing.
        window->selectRows({2});
        QTest::keyClick(tags.txtTitle, Qt::Key(key));
        QCOMPARE(column(*window, Field::Title), (QStringList{"X", "X", "C"}));
    }

    // A context menu or another window takes the focus only for a while:
    // the emptied field stays as the user left it.
    void menusAndOtherWindowsDoNotLeaveTheField()
    {
        TestEnvironment env;
        auto window = openWithFiles(env, 1);
        QVERIFY(window);
        TagEditor& tags = editor(*window);
        window->selectRows({0, 1});
        clickField(tags.txtTitle);

        QMenu menu;
        menu.addAction("Paste");
        // A menu over the field takes focus only briefly; the field must stay empty rather than
        // revert to the placeholder.
        menu.popup(tags.txtTitle->mapToGlobal(QPoint(5, 5)));
        QTRY_VERIFY(menu.isVisible());
        menu.close();
        QCOMPARE(tags.txtTitle->text(), QString());

        QWidget other;
        other.show();
        // Activating another window likewise keeps the field empty and marked.
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(tags.txtTitle->text(), QString());
        QVERIFY(tags.multipleMark(tags.txtTitle));

        window->main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window->main()));
        // Only focus moving to another field of the editor restores the placeholder.
        clickField(tags.txtComment);
        QCOMPARE(tags.txtTitle->text(), kMultiple);
    }

    void commentEditedOnThreeRows_data()
    {
        QTest::addColumn<quint8>("encoder");
        QTest::newRow("SoundVQ") << quint8(1);
        QTest::newRow("NTT") << quint8(0);
    }

    void commentEditedOnThreeRows()
    {
        QFETCH(quint8, encoder);
        TestEnvironment env;
        auto window = openWithFiles(env, encoder);
        QVERIFY(window);
        TagEditor& tags = editor(*window);
        // Captured before the edit, so the columns that must not change can be compared under
        // either encoder.
        const QStringList artists = column(*window, Field::Artist);
        const QStringList copyrights = column(*window, Field::Copyright);
        window->selectRows({0, 1, 2});
        // Row 2's comment differs from the other two, so the field shows the placeholder.
        QCOMPARE(tags.txtComment->text(), kMultiple);

        clickField(tags.txtComment);
        QTest::keyClicks(tags.txtComment, "new");
        QTest::mouseClick(tags.cmdApplyTag, Qt::LeftButton);
        QCOMPARE(column(*window, Field::Comment), (QStringList{"new", "new", "new"}));
        QCOMPARE(column(*window, Field::Title), (QStringList{"A", "B", "C"}));
        QCOMPARE(column(*window, Field::Artist), artists);
        QCOMPARE(column(*window, Field::Copyright), copyrights);
        QCOMPARE(tags.txtComment->text(), QString("new"));
        // Title still shows the placeholder because it was never emptied.
        QCOMPARE(tags.txtTitle->text(), kMultiple);
    }

    void withoutSelectionNothingIsWritten()
    {
        TestEnvironment env;
        auto window = openWithFiles(env, 1);
        QVERIFY(window);
        TagEditor& tags = editor(*window);
        window->clickRow(0);
        // Clicking row 0 and then empty space leaves nothing selected, and every field blank and
        // black.
        QTest::mouseClick(window->list().viewport(), Qt::LeftButton, Qt::NoModifier, window->emptyPoint());
        for (QLineEdit* field : {tags.txtTitle, tags.txtArtist, tags.txtCopyright, tags.txtComment}) {
            QCOMPARE(field->text(), QString());
            QCOMPARE(textColour(field), kBlack);
        }
        QTest::keyClicks(tags.txtTitle, "X");
        // Typing still enables Apply, but with no row selected nothing is written and the field is
        // cleared.
        QVERIFY(tags.cmdApplyTag->isEnabled());
        QTest::mouseClick(tags.cmdApplyTag, Qt::LeftButton);
        QCOMPARE(column(*window, Field::Title), (QStringList{"A", "B", "C"}));
        QCOMPARE(tags.txtTitle->text(), QString());
    }

    void restoreDiscardsTheEdits()
    {
        TestEnvironment env;
        auto window = openWithFiles(env, 1);
        QVERIFY(window);
        TagEditor& tags = editor(*window);
        window->selectRows({2});
        // Typing without a click appends to the loaded "C", giving "Czz".
        QTest::keyClicks(tags.txtTitle, "zz");
        QTest::keyClicks(tags.txtArtist, "yy");
        QCOMPARE(tags.txtTitle->text(), QString("Czz"));
        // Restore reloads the selected row's stored tags and disables both buttons; the row itself
        // was never written.
        QTest::mouseClick(tags.cmdRestoreTag, Qt::LeftButton);
        QCOMPARE(tags.txtTitle->text(), QString("C"));
        QCOMPARE(tags.txtArtist->text(), QString("Other"));
        QCOMPARE(textColour(tags.txtTitle), kBlack);
        QVERIFY(!tags.cmdApplyTag->isEnabled());
        QVERIFY(!tags.cmdRestoreTag->isEnabled());
        QCOMPARE(column(*window, Field::Title), (QStringList{"A", "B", "C"}));
    }

    void keyboardSelectionReloadsTheEditor()
    {
        TestEnvironment env;
        auto window = openWithFiles(env, 1);
        QVERIFY(window);
        TagEditor& tags = editor(*window);
        window->clickRow(1);
        QCOMPARE(tags.txtTitle->text(), QString("B"));
        // Shift+Down extends the selection from row 1 to row 2. The editor reloads from this
        // keyboard change as from a click, and titles and artists of B and C differ.
        QTest::keyClick(&window->list(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(window->list().selectedPositions(), (QList<int>{1, 2}));
        QCOMPARE(tags.txtTitle->text(), kMultiple);
        QCOMPARE(tags.txtArtist->text(), kMultiple);
    }

    void encoderLayout_data()
    {
        QTest::addColumn<quint8>("from");
        QTest::addColumn<quint8>("to");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QString>("lastColumnText");
        const QStringList eight{"File name:", "Type:", "BR:", "File size:", "Title:", "Artist:", "Copyright:",
            "Comment:"};
        const QStringList six{"File name:", "Type:", "BR:", "File size:", "Title:", "Comment:"};
        // The comment stays the comment whichever columns are shown.
        QTest::newRow("NTT to SoundVQ") << quint8(0) << quint8(1) << eight << "same";
        QTest::newRow("SoundVQ to NTT") << quint8(1) << quint8(0) << six << "same";
        QTest::newRow("NTT again") << quint8(0) << quint8(0) << six << "same";
        QTest::newRow("SoundVQ again") << quint8(1) << quint8(1) << eight << "same";
        // Encoder 2 gets the eight-column layout like encoder 1, and switching away from it
        // follows the target's layout.
        QTest::newRow("NTT to Tolvane's own") << quint8(0) << quint8(2) << eight << "same";
        QTest::newRow("Tolvane's own to SoundVQ") << quint8(2) << quint8(1) << eight << "same";
        QTest::newRow("Tolvane's own to NTT") << quint8(2) << quint8(0) << six << "same";
    }

    void encoderLayout()
    {
        QFETCH(quint8, from);
        QFETCH(quint8, to);
        QFETCH(QStringList, headers);
        QFETCH(QString, lastColumnText);
        TestEnvironment env;
        auto window = openWithFiles(env, from);
        QVERIFY(window);
        QueueList& list = window->list();
        // The comment column's width is read before the change and must carry across the new
        // layout.
        const int commentWidth = list.header()->sectionSize(list.rows().columnCount() - 1);
        // Resized before reading the list width, so the shares below refer to a fixed size.
        window->main().resize(1200, 800);
        const int listWidth = list.width();

        window->main().applyEncoderLayout(EncoderKind(to));
        QCOMPARE(window->headers(), headers);
        QCOMPARE(list.header()->sectionSize(headers.size() - 1), commentWidth);
        const bool everyTag = to != 0;
        if (everyTag && from == 0) {
            QCOMPARE(list.header()->sectionSize(5), qRound(0.11 * listWidth));
            QCOMPARE(list.header()->sectionSize(6), qRound(0.11 * listWidth));
        }
        QCOMPARE(window->cell(0, headers.size() - 1), lastColumnText);
        // The choice is stored both in settings under Settings/UseEncoder and in the shared
        // context.
        QCOMPARE(env.settings().get("Settings", "UseEncoder"), QString::number(to));
        QCOMPARE(env.context().useEncoder, EncoderKind(to));

        TagEditor& tags = editor(*window);
        for (QWidget* soundVqOnly : {static_cast<QWidget*>(tags.txtArtist), static_cast<QWidget*>(tags.txtCopyright),
                 static_cast<QWidget*>(tags.lblArtist), static_cast<QWidget*>(tags.lblCopyright)})
            QCOMPARE(soundVqOnly->isVisible(), everyTag);
        QVERIFY(tags.txtTitle->isVisible());
        QVERIFY(tags.txtComment->isVisible());
        // The Where label is shown and enabled only under encoder 0, where those fields are
        // hidden.
        QCOMPARE(tags.lblWhere->isVisible(), to == 0);
        QCOMPARE(tags.lblWhere->isEnabled(), to == 0);
        QCOMPARE(tags.lblWhere->text(), QString("Where are artist/copyright labels?"));
    }

    // With the NTT encoder the comment sits where the artist sits otherwise.
    void commentMovesIntoTheArtistsPlace()
    {
        TestEnvironment env;
        auto window = openWithFiles(env, 1);
        QVERIFY(window);
        TagEditor& tags = editor(*window);
        // Activating the layout sets geometry now, so y() gives laid-out positions without waiting
        // for events.
        tags.layout()->activate();
        const int artistTop = tags.txtArtist->y();
        const int artistLabelTop = tags.lblArtist->y();
        QVERIFY(tags.txtComment->y() > tags.txtCopyright->y());

        // Under encoder 0 the comment field and its label take the artist's vertical places.
        window->main().applyEncoderLayout(EncoderKind::Ntt);
        tags.layout()->activate();
        QCOMPARE(tags.txtComment->y(), artistTop);
        QCOMPARE(tags.lblComment->y(), artistLabelTop);

        window->main().applyEncoderLayout(EncoderKind::SoundVq);
        tags.layout()->activate();
        QVERIFY(tags.txtComment->y() > tags.txtCopyright->y());
        QVERIFY(tags.txtCopyright->y() > tags.txtArtist->y());
    }

    void whereLabelOpensItsPage()
    {
        TestEnvironment env;
        auto window = openWithFiles(env, 0);
        QVERIFY(window);
        // The click makes the web panel record the page as its requested URL, whose path is
        // checked.
        QTest::mouseClick(editor(*window).lblWhere, Qt::LeftButton);
        QCOMPARE(window->main().webPanel()->requestedUrl().path(), QString("/tolvane/wherelabels.php3"));
    }
};

QTEST_MAIN(TagEditorTest)
#include "tst_tag_editor.moc"
