/*
 * Drives complete conversion runs through the real main window and checks what they leave behind.
 * Each test builds an EngineFixture with the NTT or SoundVQ encoder, makes WAV or MP3 sources in
 * its scratch folders and queues them. It then starts the run and either lets it finish or
 * interrupts it with a cancel, a scripted encoder mode, a signal, or a simulated crash and
 * restart. The checks read the queue rows' status icons, the messages window text, the log text,
 * the tags probed from written VQFs and the files left in each folder. The fixture's scripted
 * dialogs give every answer, so any answer a test needs is queued before the step that shows that
 * dialog.
 */
#include "EngineFixture.h"
#include "OldHeaderStrip.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"
#include "TestWav.h"

#include "shell/MessageWindow.h"
#include "engine/BatchDriver.h"
#include "shell/BeforeConvertDialog.h"
#include "platform/FileStamp.h"
#include "platform/TerminationSignals.h"
#include "queue/DirectoryScan.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "queue/TagEditor.h"
#include "shell/MainWindow.h"
#include "shell/RunPresenter.h"
#include "web/WebPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QLocale>
#include <QTest>
#include <QUrlQuery>

#include <csignal>

#include <sys/stat.h>

namespace {
// Reads the status icon that the queue model holds for the given row. The index is the row's
// current position in the list, so it shifts when a run drops an entry before it.
QueueRow::Status statusOf(MainWindow& window, int row)
{
    return window.lvwFiles()->rows().row(row).status;
}

// Hidden ones too: the run's temporary files and folders are hidden.
QStringList leftoverFiles(const QString& folder, const QStringList& expected)
{
    // The first list holds every file, hidden ones included. The second adds only folders whose
    // names start with a dot, so a visible subfolder such as music/v1.0 never counts as extra.
    QStringList extra = QDir(folder).entryList(QDir::Files | QDir::Hidden)
        + QDir(folder).entryList({".*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    // removeAll drops each expected name that is present and ignores any that is absent, so a
    // caller may list both one.mp3 and one.wav when only one exists. The result is empty exactly
    // when nothing but expected names is left.
    for (const QString& name : expected)
        extra.removeAll(name);
    return extra;
}
}

class EngineRunTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function. Fixing the default locale to US English keeps text
    // formatted through QLocale() the same on any machine, such as the date built for the expected
    // comment.
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Supplies the soundVq column that QFETCH reads below, so the test runs once for each row
    // added.
    void convertsWavAndMp3_data()
    {
        EngineFixture::addEncoderRows();
    }

    void convertsWavAndMp3()
    {
        QFETCH(bool, soundVq);
        EngineFixture fixture(soundVq ? EngineFixture::Encoder::SoundVq : EngineFixture::Encoder::Ntt);
        const QString wav = fixture.makeWav("music/song.wav");
        // The MP3's name holds a space, an ampersand and a hash, which need escaping in a URL
        // query. The LAME-style options give it a 160 kbps rate and title, artist, comment and
        // year tags.
        const QString mp3 = fixture.makeMp3("music/tune & more #1.mp3",
            {"-b", "160", "--tt", "Tune Title", "--ta", "Tune Artist", "--tc", "Tune Comment", "--ty", "1999"});
        // Source bytes are taken before the run so that the checks after it can prove neither
        // source was changed in place.
        const QByteArray wavBytes = readAll(wav);
        const QByteArray mp3Bytes = readAll(mp3);
        fixture.queue(wav);
        fixture.queue(mp3);
        QueueModel& rows = fixture.window().lvwFiles()->rows();
        // Only the WAV row gets a title by hand, plus an artist when SoundVQ is used. The MP3's
        // expected title equals the tag it was made with.
        rows.setValue(0, QueueRow::Field::Title, "Song Title");
        if (soundVq)
            rows.setValue(0, QueueRow::Field::Artist, "Song Artist");

        fixture.startRun();
        const QString messages = fixture.runToEnd();

        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Green);
        QCOMPARE(statusOf(fixture.window(), 1), QueueRow::Status::Green);
        QCOMPARE(readAll(wav), wavBytes);
        QCOMPARE(readAll(mp3), mp3Bytes);
        // The folder may hold only the two sources and their two VQFs. Any hidden temporary file
        // or dot-folder left by the run fails this check.
        QCOMPARE(leftoverFiles(fixture.env().path("music"),
                     {"song.wav", "tune & more #1.mp3", "song.vqf", "tune & more #1.vqf"}),
            QStringList());

        // The WAV had no comment of its own, so its expected comment is "Encoded on " followed by
        // today's date in M/d/yyyy form under the locale set in init.
        const QString today = QLocale().toString(QDate::currentDate(), "M/d/yyyy");
        const QJsonObject wavTags = EngineFixture::probeTags(fixture.env().path("music/song.vqf"));
        QCOMPARE(wavTags["title"].toString(), QString("Song Title"));
        QCOMPARE(wavTags["comment"].toString(), "Encoded on " + today);
        const QJsonObject mp3Tags = EngineFixture::probeTags(fixture.env().path("music/tune & more #1.vqf"));
        QCOMPARE(mp3Tags["title"].toString(), QString("Tune Title"));
        if (soundVq) {
            QCOMPARE(wavTags["author"].toString(), QString("Song Artist"));
            QCOMPARE(wavTags["copyright"].toString(), QString("-"));
            QCOMPARE(mp3Tags["author"].toString(), QString("Tune Artist"));
            QCOMPARE(mp3Tags["copyright"].toString(), QString(" - 1999"));
            QCOMPARE(mp3Tags["comment"].toString(), QString("Tolvaned - Tune Comment"));
        } else {
            QCOMPARE(mp3Tags["comment"].toString(), QString("Tolvaned  Tune Comment"));
        }

        QVERIFY2(messages.contains("File '" + wav + "' successfully converted to VQF"), qPrintable(messages));
        QVERIFY(messages.contains("File '" + mp3 + "' successfully converted to VQF"));
        const QString log = fixture.logText();
        // The fragments follow the order the log must show. The WAV is encoded directly. The MP3
        // is then decoded to a WAV inside a hidden .tolvane- folder under music, and that
        // temporary WAV is encoded and deleted.
        const QStringList expectedOrder = {"Beginning encoding process", "Building files array (2 files)",
            "Current file: '" + wav + "'", soundVq ? "Writing output script file" : "Removing WAV header for NTT encoder",
            "Command string: ", soundVq ? "Launching SVQ encoder" : "Launching NTT encoder", "Deleting NTT readme",
            "No temp wave file?", "Conversion successful!", "Current file: '" + mp3 + "'", "Converting to WAV: '" + mp3 + "'",
            "Done decoding WAV file", "Current file: '" + fixture.env().path("music/.tolvane-"), "/tune & more #1.wav'",
            "Deleting temp WAV file ('", "Delete succeeded", "Conversion successful!", "Done encoding batch"};
        // Each search starts where the previous match ended, so fragments must appear in this
        // order, and a fragment listed twice, like "Conversion successful!", needs two separate
        // occurrences. If it were found at offset 100, its 22 characters would put the next search
        // at 122.
        qsizetype at = 0;
        for (const QString& line : expectedOrder) {
            const qsizetype found = log.indexOf(line, at);
            QVERIFY2(found >= 0, qPrintable("missing in order: " + line + "\n" + log));
            at = found + line.size();
        }
        // Once the run is over, the Encode button is usable again and the presenter holds no
        // status window.
        QVERIFY(fixture.window().cmdEncode()->isEnabled());
        QVERIFY(!fixture.window().runPresenter().statusWindow());
        // The page asked for after the run is the success page.
        const QUrl successPage = fixture.window().webPanel()->requestedUrl();
        QCOMPARE(successPage.path(), QString("/tolvane/convertsuccessful.php3"));
        // The file item names the MP3, the second and last queued file. FullyDecoded turns the
        // query's escapes back into the raw ampersand and hash, so the value compares equal to the
        // path.
        QCOMPARE(QUrlQuery(successPage).queryItemValue("file", QUrl::FullyDecoded), mp3);
        // enc is "1" under SoundVQ and "0" under NTT.
        QCOMPARE(QUrlQuery(successPage).queryItemValue("enc"), QString(soundVq ? "1" : "0"));
        // No dialog appeared that the test had not scripted.
        QCOMPARE(fixture.env().dialogs().unexpectedCount(), 0);
    }

    // A VBR MP3 without its VBR header that opens with silence: its 32 kbps
    // first frame promises about 18 s of a stream far above 128 kbps that
    // lasts 3.5 s. It is not refused, and its VQF is kept.
    // Tags belong to the row, not to a column: a change of encoder only
    // shows or hides them, and the NTT encoder writes the row's own comment.
    void tagsOutliveAChangeOfEncoder()
    {
        // Starts in the SoundVQ layout, where four tag columns are shown, and sets the tags
        // through the tag editor. It then switches to NTT and converts, and finally switches back
        // to find all four tags still on the row.
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        const QString wav = fixture.makeWav("music/song.wav");
        fixture.queue(wav);
        MainWindow& window = fixture.window();
        QueueList& list = *window.lvwFiles();
        TagEditor& editor = *window.tagEditor();
        // Collects row 0's display text from column 4 to the last column. The count follows the
        // layout: four tag columns under SoundVQ, and two (title and comment) under NTT, as the
        // comparisons expect.
        const auto cells = [&list] {
            QStringList texts;
            for (int column = 4; column < list.rows().columnCount(); ++column)
                texts.append(list.rows().data(list.rows().index(0, column), Qt::DisplayRole).toString());
            return texts;
        };
        const QStringList tags{"Song Title", "Song Artist", "Song Copyright", "Song Comment"};

        // Selecting the first cell with the Rows flag selects the whole row and clears any earlier
        // selection. showTagsOfSelection then loads that row's tags into the editor fields.
        const auto showRow = [&] {
            list.selectionModel()->select(
                list.rows().index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            editor.showTagsOfSelection();
        };

        window.applyEncoderLayout(EncoderKind::SoundVq);
        showRow();
        // The fields are in the same order as tags, so index i pairs each field with its text.
        const QList<QLineEdit*> fields{editor.txtTitle, editor.txtArtist, editor.txtCopyright, editor.txtComment};
        for (qsizetype i = 0; i < fields.size(); ++i)
            fields[i]->setText(tags[i]);
        // Applying writes the four texts to the row, and cells() reads them straight back from the
        // model.
        editor.cmdApplyTag->click();
        QCOMPARE(cells(), tags);

        window.applyEncoderLayout(EncoderKind::Ntt);
        QCOMPARE(cells(), (QStringList{"Song Title", "Song Comment"}));
        showRow();
        QCOMPARE(editor.txtComment->text(), QString("Song Comment"));
        fixture.startRun();
        const QString messages = fixture.runToEnd();
        QVERIFY2(statusOf(window, 0) == QueueRow::Status::Green, qPrintable(messages));
        // The VQF that NTT wrote carries the comment that was set while the SoundVQ layout was
        // shown.
        const QJsonObject written = EngineFixture::probeTags(fixture.env().path("music/song.vqf"));
        QCOMPARE(written["title"].toString(), QString("Song Title"));
        QCOMPARE(written["comment"].toString(), QString("Song Comment"));

        window.applyEncoderLayout(EncoderKind::SoundVq);
        QCOMPARE(cells(), tags);
        showRow();
        for (qsizetype i = 0; i < fields.size(); ++i)
            QCOMPARE(fields[i]->text(), tags[i]);
    }

    void vbrMp3WithoutHeaderConverts_data()
    {
        EngineFixture::addEncoderRows();
    }

    void vbrMp3WithoutHeaderConverts()
    {
        QFETCH(bool, soundVq);
        // The same header-less MP3 is decoded ahead of either encoder, one row per encoder.
        EngineFixture fixture(soundVq ? EngineFixture::Encoder::SoundVq : EngineFixture::Encoder::Ntt);
        // This WAV exists only to be encoded into the MP3. It is removed before queueing, so the
        // run sees nothing but the MP3.
        const QString wav = fixture.env().writeFile(
            "music/bare.source.wav", TestWav::pcm16(2, 44100, TestWav::quietThenNoisy(2, 44100, 0.5, 3.0)));
        const QString mp3 = fixture.env().path("music/bare.mp3");
        // In LAME's options, -V 2 asks for variable bit rate and -t leaves out the VBR info frame,
        // which gives the header-less VBR stream this test needs.
        QVERIFY(encodeMp3(wav, mp3, {"-V", "2", "-t"}));
        QVERIFY(QFile::remove(wav));
        fixture.queue(mp3);
        fixture.startRun();
        const QString messages = fixture.runToEnd();
        QVERIFY2(messages.contains("File '" + mp3 + "' successfully converted to VQF"), qPrintable(messages));
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Green);
        // A VQF of non-zero size shows the output was kept rather than refused or deleted.
        QVERIFY(QFileInfo(fixture.env().path("music/bare.vqf")).size() > 0);
    }

    void skipsAnEntryWhoseVqfExists()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        const QString first = fixture.makeWav("a/one.wav");
        const QString second = fixture.makeWav("a/two.wav");
        // A VQF already lies beside one.wav. With the skip box ticked by default in the
        // before-convert dialog, the run must leave it alone.
        fixture.env().writeFile("a/one.vqf", "old");
        fixture.queue(first);
        fixture.queue(second);
        fixture.startRun();
        const QString messages = fixture.runToEnd();
        // Grey marks the skipped row. The second row, which has no VQF, converts normally.
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Grey);
        QCOMPARE(statusOf(fixture.window(), 1), QueueRow::Status::Green);
        QCOMPARE(readAll(fixture.env().path("a/one.vqf")), QByteArray("old"));
        QVERIFY(fixture.logText().contains("Skipping '" + first + "' .... VQF exists"));
        QVERIFY(messages.contains("Skipping '" + first + "' since a converted VQF already exists."));

        // Unticked, the same entry is converted and its VQF replaced.
        fixture.startRun([](BeforeConvertDialog& dialog) { dialog.chkSkipIfVQF->setChecked(false); });
        // The second startRun unticks skip in its dialog, so the same entry is now converted.
        fixture.runToEnd();
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Green);
        // A converted VQF begins with the bytes TWIN, unlike the three-byte text "old" it
        // replaced.
        QVERIFY(readAll(fixture.env().path("a/one.vqf")).startsWith("TWIN"));
        // The unticked box is stored in the Settings section as "0".
        QCOMPARE(fixture.env().settings().get("Settings", "SkipIfVQF"), QString("0"));
    }

    void missingSourceIsReportedAndTheRunGoesOn()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        const QString gone = fixture.makeWav("a/gone.wav");
        const QString kept = fixture.makeWav("a/kept.wav");
        fixture.queue(gone);
        fixture.queue(kept);
        // The file is removed after queueing, so the row is still listed while its file is gone
        // when the run reaches it.
        QFile::remove(gone);
        fixture.startRun();
        const QString messages = fixture.runToEnd();
        QVERIFY(fixture.logText().contains("File '" + gone + "' does not exist"));
        QVERIFY(messages.contains("Cannot find file to encode..."));
        // The missing entry ends Grey, not Red, and the run still converts the next one.
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Grey);
        QCOMPARE(statusOf(fixture.window(), 1), QueueRow::Status::Green);
    }

    void dotlessNameInADottedFolderGetsItsVqfBesideIt_data()
    {
        EngineFixture::addEncoderRows();
    }

    void dotlessNameInADottedFolderGetsItsVqfBesideIt()
    {
        QFETCH(bool, soundVq);
        EngineFixture fixture(soundVq ? EngineFixture::Encoder::SoundVq : EngineFixture::Encoder::Ntt);
        // The file name has no dot but its folder name does, and the VQF must be takewav.vqf
        // beside the source.
        const QString wav = fixture.makeWav("music/v1.0/takewav");
        const QByteArray bytes = readAll(wav);
        fixture.queue(wav);
        fixture.startRun();
        fixture.runToEnd();
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Green);
        QVERIFY(readAll(fixture.env().path("music/v1.0/takewav.vqf")).startsWith("TWIN"));
        QCOMPARE(readAll(wav), bytes);
        QCOMPARE(leftoverFiles(fixture.env().path("music/v1.0"), {"takewav", "takewav.vqf"}), QStringList());
        // Cutting the whole path at its last dot would give music/v1.vqf. This check would catch
        // that file, since music must hold no file and no dot-folder.
        QCOMPARE(leftoverFiles(fixture.env().path("music"), {}), QStringList());
    }

    // An installed program's folder takes no files from the user: the
    // encoder the user put into their own Tolvane folder is used.
    void encoderInTheUsersFolderIsUsed()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        // The encoder is moved, not copied, so the program folder no longer has one and only the
        // user's copy can be found.
        const QString users = fixture.context().paths().userFolder() + "/VQenc.exe";
        QVERIFY(QDir().mkpath(fixture.context().paths().userFolder()));
        QVERIFY(QFile::rename(fixture.env().programFolder() + "/VQenc.exe", users));
        const QString wav = fixture.makeWav("a/song.wav");
        fixture.queue(wav);
        fixture.startRun();
        fixture.runToEnd();
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Green);
        // The logged command names the encoder by its full path in the user folder, followed by
        // its -c option.
        QVERIFY(fixture.logText().contains("Command string: " + users + " -c "));
    }

    void missingEncoderEndsTheRun()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        // With no NTT encoder in the program folder, the first entry cannot be encoded.
        QFile::remove(fixture.env().programFolder() + "/VQenc.exe");
        const QString first = fixture.makeWav("a/one.wav");
        const QString second = fixture.makeWav("a/two.wav");
        // Skip is unticked below, so this VQF would be replaced if an encoder ran. Its unchanged
        // content shows nothing was written.
        fixture.env().writeFile("a/one.vqf", "earlier");
        fixture.queue(first);
        fixture.queue(second);
        fixture.startRun([&fixture](BeforeConvertDialog& dialog) {
            dialog.chkSkipIfVQF->setChecked(false);
            // The OK answer is queued from inside the dialog callback, before the run reaches the
            // error box it answers.
            fixture.env().dialogs().answerMessage(QMessageBox::Ok);
        });
        const QString messages = fixture.runToEnd();

        const auto& shown = fixture.env().dialogs().shown();
        // The error box is found among all shown dialogs by its caption, since other dialogs may
        // come before or after it.
        const auto death = std::find_if(shown.begin(), shown.end(), [](const auto& s) { return s.caption == "Death is imminent"; });
        QVERIFY(death != shown.end());
        QCOMPARE(death->text, QString("Encoder program not found!  You can try switching the encoder you're using via the options menu (File->Options)"));
        QVERIFY(fixture.logText().contains("Encoder program not found!  Bailing out"));
        // The first entry ends Red. The run stops there, so the second row ends Grey without being
        // tried.
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Red);
        QCOMPARE(statusOf(fixture.window(), 1), QueueRow::Status::Grey);
        QVERIFY(messages.contains("Cancelling encoding of '" + first + "'"));
        // No maker's page follows a run the missing encoder ended.
        QVERIFY(fixture.window().webPanel()->requestedUrl().path() != "/tolvane/convertsuccessful.php3");
        QCOMPARE(readAll(fixture.env().path("a/one.vqf")), QByteArray("earlier"));
        QVERIFY(QFile::exists(first));
        // The source stays, and adding files is possible again once the run has ended.
        QVERIFY(fixture.window().cmdAddFiles()->isEnabled());
    }

    // A Wayland session has no X display to read the SoundVQ encoder's
    // title from: its progress is estimated from its output, and the log
    // says so once a run.
    void soundVqWithoutAnXDisplayEstimatesItsProgress()
    {
        // variables is declared before the fixture, so it is destroyed after it, and DISPLAY stays
        // unset for the fixture's whole life.
        ScopedEnvironment variables;
        variables.unset("DISPLAY");
        EngineFixture fixture(EngineFixture::Encoder::SoundVq);
        fixture.queue(fixture.makeWav("a/one.wav"));
        fixture.queue(fixture.makeWav("a/two.wav"));
        fixture.startRun();
        fixture.runToEnd();
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Green);
        QCOMPARE(statusOf(fixture.window(), 1), QueueRow::Status::Green);
        // Two files are converted, but the notice is logged exactly once.
        QCOMPARE(fixture.logText().count("No X display: the SoundVQ encoder's progress"), 1);
    }

    void encoderWithoutOutputFailsTheEntryOnly()
    {
        EngineFixture fixture(EngineFixture::Encoder::SoundVq);
        // With the "fail" mode the test expects the run to find no VQF after the encoder ends.
        EngineFixture::setEncoderMode("fail");
        fixture.queue(fixture.makeWav("a/one.wav"));
        fixture.startRun();
        const QString messages = fixture.runToEnd();
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Red);
        QVERIFY(messages.contains("The VQF file was not created...  Encoder error?  User cancelled?"));
        QVERIFY(fixture.logText().contains("VQF file not found... conversion failed"));
        // Unlike a missing encoder, a single failed entry still lets the run end with the success
        // page.
        QCOMPARE(fixture.window().webPanel()->requestedUrl().path(), QString("/tolvane/convertsuccessful.php3"));
    }

    void nextFileStartsWhenTheLastEnds_data()
    {
        EngineFixture::addEncoderRows();
    }

    // The ends of the decoder and the encoder carry the run from file to
    // file; nothing is left to happen after the run.
    void nextFileStartsWhenTheLastEnds()
    {
        QFETCH(bool, soundVq);
        EngineFixture fixture(soundVq ? EngineFixture::Encoder::SoundVq : EngineFixture::Encoder::Ntt);
        // WAVs and MP3s alternate, so each hand-over passes between a direct encode and a decode
        // followed by an encode.
        const QStringList sources = {fixture.makeWav("a/one.wav"), fixture.makeMp3("a/two.mp3", {"-b", "128"}),
            fixture.makeWav("a/three.wav"), fixture.makeMp3("a/four.mp3", {"-b", "128"})};
        for (const QString& source : sources)
            fixture.queue(source);
        fixture.startRun();
        QString shown;
        // Instead of calling runToEnd, the test answers the final messages window itself and keeps
        // its text.
        fixture.env().dialogs().answerDialog([&shown](QDialog& dialog) {
            shown = static_cast<MessageWindow&>(dialog).text();
            return int(QDialog::Accepted);
        });
        // Waits up to 30000 ms for the batch driver to report that the run is over.
        QVERIFY(QTest::qWaitFor([&] { return !fixture.window().batchDriver().running(); }, 30000));

        for (int row = 0; row < sources.size(); ++row)
            QCOMPARE(statusOf(fixture.window(), row), QueueRow::Status::Green);
        // One success line for each of the four sources.
        QCOMPARE(shown.count("successfully converted to VQF"), 4);
        const QString log = fixture.logText();
        // After 600 ms of event loop, the log must be unchanged and the icons the same, so no
        // timer or queued step of the run fires after its end.
        QTest::qWait(600);
        QCOMPARE(fixture.logText(), log);
        for (int row = 0; row < sources.size(); ++row)
            QCOMPARE(statusOf(fixture.window(), row), QueueRow::Status::Green);
        // No message is left waiting for a later window.
        QCOMPARE(fixture.context().messages().pendingMessages(), QString());
        QCOMPARE(leftoverFiles(fixture.env().path("a"),
                     {"one.wav", "two.mp3", "three.wav", "four.mp3", "one.vqf", "two.vqf", "three.vqf", "four.vqf"}),
            QStringList());
    }

    // A Cancel pressed after the last file was already finished finds no
    // run to stop and leaves the result alone.
    void cancelAfterTheEndIsHarmless()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        const QString wav = fixture.makeWav("a/one.wav");
        const QByteArray wavBytes = readAll(wav);
        fixture.queue(wav);
        fixture.startRun();
        fixture.env().dialogs().answerDialog([](QDialog&) { return int(QDialog::Accepted); });
        // The run is over before cancel() is called on the driver.
        QVERIFY(QTest::qWaitFor([&] { return !fixture.window().batchDriver().running(); }, 30000));
        fixture.window().batchDriver().cancel();
        // Lets any events queued by the cancel run before the checks.
        QTest::qWait(50);

        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Green);
        QVERIFY(QFile::exists(fixture.env().path("a/one.vqf")));
        QCOMPARE(readAll(wav), wavBytes);
        // The cancel must not reach an encoder, since none is running.
        QVERIFY(!fixture.logText().contains("Killed encoding"));
        QVERIFY(fixture.window().cmdEncode()->isEnabled());
    }

    void cancelWhileEncodingCleansUp_data()
    {
        // The table covers NTT from a WAV, NTT from an MP3, and SoundVQ from an MP3.
        QTest::addColumn<bool>("soundVq");
        QTest::addColumn<bool>("fromMp3");
        QTest::newRow("NTT, WAV") << false << false;
        QTest::newRow("NTT, MP3") << false << true;
        QTest::newRow("SoundVQ, MP3") << true << true;
    }

    void cancelWhileEncodingCleansUp()
    {
        QFETCH(bool, soundVq);
        QFETCH(bool, fromMp3);
        EngineFixture fixture(soundVq ? EngineFixture::Encoder::SoundVq : EngineFixture::Encoder::Ntt);
        const QString source = fromMp3 ? fixture.makeMp3("a/one.mp3", {"-b", "128"}) : fixture.makeWav("a/one.wav");
        const QString later = fixture.makeWav("a/two.wav");
        const QByteArray sourceBytes = readAll(source);
        fixture.queue(source);
        fixture.queue(later);
        // Both the crash mode and the step time are set before startRun, so they are in place
        // before the encoder is launched.
        EngineFixture::setEncoderMode("crash");
        qputenv("TOLVANE_TEST_ENCODER_STEP_MS", "400");
        fixture.startRun();
        // Waits first for the fixture to see the encoder, then for its hidden partial file to hold
        // data, so the cancel hits a half-written output.
        QVERIFY(fixture.waitForEncoder());
        // The encoder writes under a hidden name of its own beside the VQF.
        QVERIFY(QTest::qWaitFor([&] {
            const QFileInfoList written = QDir(fixture.env().path("a")).entryInfoList({".one.tolvane-*.vqf"}, QDir::Files | QDir::Hidden);
            return !written.isEmpty() && written.first().size() > 0;
        }, 5000));
        // The final VQF name does not exist while encoding is still going on.
        QVERIFY(!QFile::exists(fixture.env().path("a/one.vqf")));
        fixture.window().batchDriver().cancel();
        const QString messages = fixture.runToEnd();

        QVERIFY(!QFile::exists(fixture.env().path("a/one.vqf")));
        QCOMPARE(readAll(source), sourceBytes);
        // Both one.mp3 and one.wav are listed because the source is one of them, and removeAll
        // ignores the other. The partial output must be gone.
        QCOMPARE(leftoverFiles(fixture.env().path("a"), {"one.mp3", "one.wav", "two.wav"}), QStringList());
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Red);
        // The cancel ends the whole run, so the second entry is never tried and ends Grey.
        QCOMPARE(statusOf(fixture.window(), 1), QueueRow::Status::Grey);
        QVERIFY(messages.contains("Cancelling encoding of '" + source + "'"));
        const QString log = fixture.logText();
        QVERIFY(log.contains("Killing encoder process"));
        QVERIFY(log.contains("Deleting partially-encoded VQF"));
        QVERIFY(fixture.window().cmdEncode()->isEnabled());
    }

    void cancelWhileDecodingEndsTheRun()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        const QString mp3 = fixture.makeMp3("a/long.mp3", {"-b", "128"}, 20000);
        fixture.queue(mp3);
        fixture.startRun();
        // startRun returns with the first entry in the decode state, so the cancel below stops the
        // decoder.
        QCOMPARE(fixture.stateOf(0), QString("Decoding the MP3"));
        fixture.window().batchDriver().cancel();
        fixture.runToEnd();
        QVERIFY(fixture.logText().contains("User cancelled file decode.... kicking back to UI"));
        QVERIFY(!fixture.logText().contains("Launching NTT encoder"));
        // Neither a temporary WAV nor a VQF is left beside the MP3.
        QCOMPARE(leftoverFiles(fixture.env().path("a"), {"long.mp3"}), QStringList());
        QVERIFY(fixture.window().cmdEncode()->isEnabled());
    }

    // One line about the MP3, none about the WAV it never gave.
    void refusedMp3GivesOneMessage()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        // Listed as a real MP3, then broken before the run.
        const QString fake = fixture.makeMp3("a/fake.mp3", {"-b", "128"});
        fixture.queue(fake);
        // Overwriting the listed MP3 with 4096 bytes of 'x' gives the decoder something it cannot
        // read, after the queue has accepted the file.
        fixture.env().writeFile("a/fake.mp3", QByteArray(4096, 'x'));
        // The refusal ends the run at once, inside the click.
        QString messages;
        // Two answers are queued in order: the first presses OK in the before-convert dialog, and
        // the second keeps the text of the messages window.
        fixture.env().dialogs().answerDialog([](QDialog& dialog) {
            static_cast<BeforeConvertDialog&>(dialog).cmdOKClick();
            return int(QDialog::Accepted);
        });
        fixture.env().dialogs().answerDialog([&messages](QDialog& dialog) {
            messages = static_cast<MessageWindow&>(dialog).text();
            return int(QDialog::Accepted);
        });
        // The click returns with the run already over, without any wait on the event loop.
        fixture.window().cmdEncode()->click();
        QVERIFY(!fixture.window().batchDriver().running());
        // Splitting on newlines and dropping empty parts counts the message lines, and there must
        // be exactly one.
        QCOMPARE(messages.split('\n', Qt::SkipEmptyParts).size(), 1);
        QVERIFY2(messages.contains("'" + fake + "': Could not decode MP3 to WAV file..  Temp folder full?  (it is settable in the options)"),
            qPrintable(messages));
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Red);
        QVERIFY(fixture.logText().contains("Decoder refused to start"));
        // The refused decode leaves no temporary WAV or folder in the source folder.
        QCOMPARE(leftoverFiles(fixture.env().path("a"), {"fake.mp3"}), QStringList());
    }

    void pipeInPlaceOfAListedSourceEndsTheEntryAtOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("MP3") << "song.mp3";
        QTest::newRow("WAV") << "song.wav";
    }

    void pipeInPlaceOfAListedSourceEndsTheEntryAtOnce()
    {
        QFETCH(QString, name);
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        const QString source = name.endsWith("mp3") ? fixture.makeMp3("a/" + name, {"-b", "128"})
                                                    : fixture.makeWav("a/" + name);
        const QString kept = fixture.makeWav("a/kept.wav");
        fixture.queue(source);
        fixture.queue(kept);
        QVERIFY(QFile::remove(source));
        // mkfifo puts a named pipe at the listed path. Opening a pipe for reading blocks until a
        // writer appears, and the test expects the run to report it as missing instead of reading
        // it.
        QCOMPARE(mkfifo(QFile::encodeName(source).constData(), 0644), 0);
        fixture.startRun();
        const QString messages = fixture.runToEnd();
        QVERIFY(messages.contains("Cannot find file to encode..."));
        QVERIFY(fixture.logText().contains("File '" + source + "' does not exist"));
        // Only non-Green is required of the pipe's row.
        QVERIFY(statusOf(fixture.window(), 0) != QueueRow::Status::Green);
        QCOMPARE(statusOf(fixture.window(), 1), QueueRow::Status::Green);
        // The pipe itself stays. Beside it there may be only the kept WAV and its VQF.
        QCOMPARE(leftoverFiles(fixture.env().path("a"), {name, "kept.wav", "kept.vqf"}), QStringList());
        QVERIFY(fixture.window().cmdEncode()->isEnabled());
    }

    // A temporary WAV that cannot be removed after a cancel: the message
    // names the reason.
    void cancelledDecodeNamesWhyItsWavStays()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        const QString mp3 = fixture.makeMp3("a/long.mp3", {"-b", "128"}, 20000);
        const QString temp = fixture.env().path("tmp");
        QVERIFY(QDir().mkpath(temp));
        // Pointing the temporary folder into the scratch tree lets the test find the run's job
        // folder.
        fixture.context().tempFolder = temp;
        fixture.queue(mp3);
        fixture.startRun();
        QCOMPARE(fixture.stateOf(0), QString("Decoding the MP3"));
        // While the decode runs there is exactly one job folder named tolvane-*.
        const QStringList jobFolders = QDir(temp).entryList({"tolvane-*"}, QDir::Dirs);
        QCOMPARE(jobFolders.size(), 1);
        const QString job = temp + "/" + jobFolders.first();
        const QFileDevice::Permissions before = QFile::permissions(job);
        // With only read and search rights on the folder, files inside it cannot be deleted, so
        // the cancel cannot remove the temporary WAV.
        QVERIFY(QFile::setPermissions(job, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // A user who can write to the folder regardless makes the test meaningless. Whether this
        // happened is recorded now and acted on after the run.
        const bool lockedForUs = !QFileInfo(job).isWritable();
        fixture.window().batchDriver().cancel();
        fixture.runToEnd();
        const QStringList left = QDir(job).entryList(QDir::Files);
        // Permissions are restored before any skip or failing check, so the folder can be cleaned
        // up afterwards.
        QFile::setPermissions(job, before);
        if (!lockedForUs)
            QSKIP("the temporary folder stays writable for this user");
        QStringList messages;
        // Only dialogs of kind "message" are counted.
        for (const ScriptedDialogs::Shown& shown : fixture.env().dialogs().shown()) {
            if (shown.kind == "message")
                messages.append(shown.text);
        }
        // Once, when the cancel stops the decode; never once for every
        // queued frame.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first(), QString("Error:  couldn't delete temp wave file after cancel.  Please delete this "
                                           "file manually.  Reason: Permission denied"));
        // The temporary WAV named after the MP3 is still in the job folder.
        QCOMPARE(left, QStringList{"long.wav"});
    }

    void usersWavBesideTheMp3IsNeverTouched()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        const QString mp3 = fixture.makeMp3("a/song.mp3", {"-b", "128"});
        // This is a file of the user's with the same stem as the MP3, so the decoded WAV must be
        // written somewhere else.
        const QString users = fixture.env().writeFile("a/song.wav", "the user's own file");
        fixture.queue(mp3);
        fixture.startRun();
        fixture.runToEnd();
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Green);
        QCOMPARE(readAll(users), QByteArray("the user's own file"));
        // Besides the two sources, only the VQF is left. No temporary file is left beside the
        // user's WAV.
        QCOMPARE(leftoverFiles(fixture.env().path("a"), {"song.mp3", "song.wav", "song.vqf"}), QStringList());
    }

    // The NTT encoder reads a copy: a kill mid-encode leaves the WAV as it
    // was, and the next start ends the encoder and removes every temporary
    // file.
    void killMidEncodeLeavesTheWavAndNothingElse()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        const QString wav = fixture.makeWav("a/song.wav");
        const QByteArray bytes = readAll(wav);
        fixture.queue(wav);
        // The hang mode keeps the encoder running, so the crash below happens mid-encode.
        EngineFixture::setEncoderMode("hang");
        fixture.startRun();
        QVERIFY(fixture.waitForEncoder());
        // While NTT is encoding, the user's WAV already matches its original bytes.
        QCOMPARE(readAll(wav), bytes);
        const qint64 encoder = fixture.encoderPid();

        // The answers for the start after the crash are queued before crashAndRestart is called.
        fixture.env().dialogs().answerMessage(QMessageBox::Ok);
        fixture.env().dialogs().answerDialog([](QDialog&) { return int(QDialog::Accepted); });
        fixture.crashAndRestart();
        // The old encoder counts as ended when its /proc entry is gone or its cmdline is empty. On
        // Linux, an empty cmdline is also what a zombie process shows.
        QVERIFY(QTest::qWaitFor([encoder] { return !QFileInfo::exists(QString("/proc/%1/cmdline").arg(encoder))
            || readAll(QString("/proc/%1/cmdline").arg(encoder)).isEmpty(); }, 5000));
        QCOMPARE(readAll(wav), bytes);
        // Only the WAV remains. The copy the encoder read and every other temporary file are gone.
        QCOMPARE(leftoverFiles(fixture.env().path("a"), {"song.wav"}), QStringList());
        QVERIFY(fixture.logText().contains("Ended the encoder that a run which ended uncleanly left running"));
        QVERIFY(fixture.logText().contains("Removed the temporary files of a run that ended uncleanly: "));
    }

    // The one record of temporary files that earlier versions kept for a
    // whole run is still read at start: what it names goes, a file of the
    // user's now at one of its names stays, and so does everything else.
    void recordOfAnEarlierVersionIsStillRead()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        const QString wav = fixture.makeWav("music/song.wav");
        // Three hidden names follow the run's temporary naming. The record will name the output
        // file and the folder with their own identities, and the user's file with the identity of
        // song.wav.
        const QString output = fixture.env().writeFile("music/.song.tolvane-abcdef.vqf", "half a VQF");
        const QString folder = QFileInfo(fixture.env().writeFile("music/.tolvane-ghijkl/song.raw", "input")).path();
        const QString users = fixture.env().writeFile("music/.take.tolvane-mnopqr.vqf", "the user's own");
        // A record line is the percent-encoded UTF-8 path, a tab, the identity and a newline. A
        // folder line is prefixed with "folder" and a tab.
        const auto line = [](const QString& path, const QByteArray& identity) {
            return path.toUtf8().toPercentEncoding() + '\t' + identity + '\n';
        };
        // The record is written from the callback given to crashAndRestart, and the checks below
        // show that the start read it.
        fixture.crashAndRestart([&] {
            fixture.env().writeFile("program/Tolvane.tempfiles",
                line(output, FileStamp::identity(output)) + "folder\t" + line(folder, FileStamp::identity(folder))
                    + line(users, FileStamp::identity(wav)));
        });
        // Only the user's file and the WAV remain. The output and the folder with its song.raw
        // went because their identities matched, while the user's file did not match the identity
        // recorded for it.
        QCOMPARE(QDir(fixture.env().path("music")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({".take.tolvane-mnopqr.vqf", "song.wav"}));
        QCOMPARE(readAll(users), QByteArray("the user's own"));
        QVERIFY2(fixture.logText().contains("Removed the temporary files of a run that ended uncleanly: '" + output),
            qPrintable(fixture.logText()));
    }

    // A user may upgrade after an earlier version crashed with a WAV's
    // header stripped in place: the first start gives it back.
    void wavLeftStrippedByAnEarlierVersionIsRestored()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        const QString wav = fixture.makeWav("a/song.wav");
        const QByteArray bytes = readAll(wav);
        // leave is given the log folder and the WAV, and the test requires a non-empty result
        // before restarting.
        QVERIFY(!OldHeaderStrip::leave(fixture.context().log().folder(), wav).isEmpty());
        fixture.env().dialogs().answerMessage(QMessageBox::Ok);
        fixture.env().dialogs().answerDialog([](QDialog&) { return int(QDialog::Accepted); });
        fixture.crashAndRestart();
        // The restart gives the WAV back byte for byte, with no other file left beside it.
        QCOMPARE(readAll(wav), bytes);
        QCOMPARE(leftoverFiles(fixture.env().path("a"), {"song.wav"}), QStringList());
        QVERIFY(fixture.logText().contains("Restored the WAV header of '" + wav + "' after an unclean end"));
    }

    void closingDuringARunStopsAndCleansUp_data()
    {
        QTest::addColumn<QString>("how");
        // The "no" and "yes" rows answer the exit question. The two signal rows raise that signal
        // in this process.
        QTest::newRow("File > Exit, the user says no") << "no";
        QTest::newRow("File > Exit, the user says yes") << "yes";
        QTest::newRow("SIGTERM") << "SIGTERM";
        QTest::newRow("SIGHUP") << "SIGHUP";
    }

    // A stray click asks first; logout and the shell's signals end the run
    // as closing does, without asking: the encoder ends, the temporary
    // files go, the log is rotated, and no crash is reported next time.
    void closingDuringARunStopsAndCleansUp()
    {
        QFETCH(QString, how);
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        const QString mp3 = fixture.makeMp3("a/song.mp3", {"-b", "128"});
        const QByteArray mp3Bytes = readAll(mp3);
        fixture.queue(mp3);
        EngineFixture::setEncoderMode("hang");
        fixture.startRun();
        QVERIFY(fixture.waitForEncoder());
        // Connecting received to quitWithoutAsking is what lets a raised signal close the window
        // without a question.
        TerminationSignals termination;
        connect(&termination, &TerminationSignals::received, &fixture.window(), &MainWindow::quitWithoutAsking);
        if (how.startsWith("SIG")) {
            ::raise(how == "SIGTERM" ? SIGTERM : SIGHUP);
            QVERIFY(QTest::qWaitFor([&] { return !fixture.window().isVisible(); }, 5000));
        } else {
            // The answer is queued first and then File > Exit is triggered. The exit question must
            // be the last dialog shown.
            fixture.env().dialogs().answerMessage(how == "yes" ? QMessageBox::Yes : QMessageBox::No);
            fixture.window().findChild<QAction*>("mnuExit")->trigger();
            QCOMPARE(fixture.env().dialogs().shown().last().text, QString("Files are still being converted. Stop and quit?"));
        }
        // Saying no leaves the window open and the encoder running, and nothing else is checked
        // for that row.
        if (how == "no") {
            QVERIFY(fixture.window().isVisible());
            QVERIFY(!fixture.encoderProcesses().isEmpty());
            return;
        }
        // The encoder must be gone within 5000 ms, and the MP3, its folder and the log must all be
        // in their after-close state.
        QVERIFY(QTest::qWaitFor([&] { return fixture.encoderProcesses().isEmpty(); }, 5000));
        QCOMPARE(readAll(mp3), mp3Bytes);
        QCOMPARE(leftoverFiles(fixture.env().path("a"), {"song.mp3"}), QStringList());
        QVERIFY(!fixture.context().log().logExists());
        QCOMPARE(fixture.env().dialogs().unexpectedCount(), 0);
    }

    // The status line counts what is listed after a run drops a file.
    void statusLineCountsWhatIsLeft()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        const QString low = fixture.makeMp3("a/low.mp3", {"-b", "64"});
        const QString wav = fixture.makeWav("a/take.wav");
        const QString failing = fixture.makeWav("a/failing.wav");
        fixture.queue(low);
        fixture.queue(wav);
        fixture.queue(failing);
        // The failing WAV gets the title "mode:fail". After the run it sits at row 1 and ends Red.
        fixture.window().lvwFiles()->rows().setValue(2, QueueRow::Field::Title, "mode:fail");
        fixture.startRun();
        fixture.runToEnd();
        // Three entries were queued and two remain. The expected sum uses take.wav and
        // failing.wav, so the dropped entry is the MP3.
        QCOMPARE(fixture.window().lvwFiles()->count(), 2);
        QCOMPARE(statusOf(fixture.window(), 1), QueueRow::Status::Red);
        const qint64 bytes = QFileInfo(wav).size() + QFileInfo(failing).size();
        // qRound of the size sum over 1024: two files adding to 1536 bytes give 1.5, which rounds
        // to 2, so the text reads "Queued: 2KB in 2 files".
        QCOMPARE(fixture.window().statusText(), "Queued: " + QString::number(qRound(bytes / 1024.0)) + "KB in 2 files");
    }

    // A new run leaves each icon until its entry sets one: a missing file
    // keeps its icon, and so does every row after a cancel.
    void iconsStayUntilTheirEntrySetsOne()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        fixture.env().settings().save("Settings", "ConcurrentFiles", "1");
        const QStringList sources{fixture.makeWav("a/gone.wav"), fixture.makeWav("a/hangs.wav"),
            fixture.makeWav("a/after.wav")};
        for (const QString& source : sources)
            fixture.queue(source);
        fixture.startRun();
        fixture.runToEnd();
        // The first run makes every icon Green.
        for (int row = 0; row < 3; ++row)
            QCOMPARE(statusOf(fixture.window(), row), QueueRow::Status::Green);

        // gone.wav is removed and the encoder set to hang, so in the second run the first entry is
        // missing and the second one stalls. Unticking skip keeps the first run's VQFs from
        // causing skips.
        QVERIFY(QFile::remove(sources[0]));
        EngineFixture::setEncoderMode("hang");
        fixture.startRun([](BeforeConvertDialog& dialog) { dialog.chkSkipIfVQF->setChecked(false); });
        QVERIFY(fixture.waitForEncoder());
        // While the second entry encodes, every icon still shows the first run's Green, the
        // missing entry's included.
        for (int row = 0; row < 3; ++row)
            QCOMPARE(statusOf(fixture.window(), row), QueueRow::Status::Green);
        fixture.window().batchDriver().cancel();
        fixture.runToEnd();
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Green);
        // The cancelled entry turns Red, and the entry after it, never reached, keeps Green.
        QCOMPARE(statusOf(fixture.window(), 1), QueueRow::Status::Red);
        QCOMPARE(statusOf(fixture.window(), 2), QueueRow::Status::Green);
    }

    void tenThousandSkippedEntriesEndWithoutDeepRecursion()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        QDir().mkpath(fixture.env().path("many"));
        // Each of the 10000 WAVs gets an empty VQF beside it, so with skip on by default every
        // entry is skipped.
        for (int i = 0; i < 10000; ++i) {
            const QString stem = fixture.env().path("many/f" + QString::number(i));
            QFile wav(stem + ".wav");
            QVERIFY(wav.open(QIODevice::WriteOnly));
            wav.write(QByteArray(2048, 'w'));
            QFile vqf(stem + ".vqf");
            QVERIFY(vqf.open(QIODevice::WriteOnly));
        }
        fixture.window().directoryScan().addDirectory(fixture.env().path("many"), 0);
        QCOMPARE(fixture.window().lvwFiles()->count(), 10000);
        fixture.startRun();
        // startRun returns with the run already over, so all 10000 skips were handled inside that
        // call without one call level per skipped entry.
        QVERIFY(!fixture.window().batchDriver().running());
        // The log ends with the batch's final line, written with a carriage return and line feed.
        QVERIFY(fixture.logText().endsWith("] Done encoding batch\r\n"));
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test, calling init
// before each one.
QTEST_MAIN(EngineRunTest)
#include "tst_engine_run.moc"
