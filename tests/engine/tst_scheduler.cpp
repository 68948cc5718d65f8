/*
 * Drives the batch scheduler with no window through RecordingHost::run, which passes the sources
 * and a map of per-position titles and records each file's outcome, the message boxes, how many
 * files ran at once and whether the run ended. A title of the form "mode:…" selects how the test
 * encoder behaves for that position. The tests make one file fail in different ways among others,
 * pair a WAV and an MP3 that would write one VQF, check the priority used when IdleProcess is
 * unset, and cancel while several encoders hang, checking the folders and source bytes after each.
 */
#include "EngineFixture.h"
#include "RecordingHost.h"
#include "TestFiles.h"

#include "core/AppContext.h"
#include "engine/BatchDriver.h"
#include "engine/FileConversion.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QSettings>
#include <QTest>

// The scheduler on its own, without a window: what it tells its host and
// leaves on the disk when one of the files it runs side by side goes wrong.
namespace {
// The folder holds the sources and, for each one converted, its VQF.
QStringList expectedFolder(const QStringList& sources, const QStringList& converted)
{
    // Expected listing of the music folder: every source's own name, plus NAME.vqf for each
    // converted one, sorted.
    QStringList names;
    for (const QString& source : sources)
        names << QFileInfo(source).fileName();
    for (const QString& source : converted) {
        const QString name = QFileInfo(source).fileName();
        // Only the last extension is replaced, so "take 0.mp3" becomes "take 0.vqf".
        names << name.left(name.lastIndexOf('.')) + ".vqf";
    }
    names.sort();
    return names;
}
}

class SchedulerTest : public QObject {
    Q_OBJECT
private slots:
    // Messages and dates are compared as English text, so every test starts from the same default
    // locale.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void oneFaultyFileDisturbsNoOther_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // The title column is either a "mode:" title for the fake encoder or a case name handled
        // in the slot ("broken", "twin").
        QTest::newRow("its encoder fails") << "mode:fail" << "The VQF file was not created";
        QTest::newRow("its encoder crashes half-way") << "mode:crash" << "crashed";
        QTest::newRow("its encoder writes a third") << "mode:truncated" << "holds";
        QTest::newRow("its source is no MP3 after all") << "broken" << "Could not decode MP3 to WAV file";
        QTest::newRow("a.mp3 beside a.wav") << "twin" << "of the same run is converted to";
    }

    // One file fails in its own way while the others convert beside it:
    // they all end Green, and the messages come in list order.
    void oneFaultyFileDisturbsNoOther()
    {
        QFETCH(QString, title);
        QFETCH(QString, message);
        EngineFixture fixture(EngineFixture::Encoder::Ntt, EngineFixture::Host::None);
        fixture.env().settings().save("Settings", "ConcurrentFiles", "3");
        // Slows each step of the test encoder so several files are still running together.
        fixture.env().variables().set("TOLVANE_TEST_ENCODER_STEP_MS", "60");
        QStringList sources = fixture.makeSourcePairs(2);
        // In the twin case the faulty MP3 is named "take 0", and the expected message is the one
        // for an entry whose VQF another entry of the same run writes.
        const QString faulty = title == "twin" ? fixture.makeMp3("music/take 0.mp3", {"-b", "128"}, 1500)
                                               : fixture.makeMp3("music/odd.mp3", {"-b", "128"}, 1500);
        // The faulty file runs beside the others: it is the third of five.
        sources.insert(2, faulty);
        if (title == "broken")
            fixture.env().writeFile("music/odd.mp3", QByteArray(4096, 'x'));
        const QMap<QString, QByteArray> before = EngineFixture::contentsOf(sources);
        QMap<int, QString> titles;
        if (title.startsWith("mode:"))
            titles.insert(3, title);

        RecordingHost host;
        const QString messages = RecordingHost::run(fixture.context(), sources, host, titles);
        QVERIFY2(host.ended, "the run did not end");
        QVERIFY2(messages.contains(message), qPrintable(messages));
        // At least two files must have run side by side, or the test would not show independence.
        QVERIFY(host.mostAtOnce >= 2);
        QStringList converted;
        for (int index = 1; index <= sources.size(); ++index) {
            const FileOutcome::Kind expected = index == 3 ? FileOutcome::Kind::Failed : FileOutcome::Kind::Converted;
            // Outcomes are keyed by 1-based position: only position 3 may fail.
            QVERIFY2(host.outcomes.value(index) == expected, qPrintable(sources[index - 1] + "\n" + messages));
            if (index != 3)
                converted << sources[index - 1];
        }
        qsizetype at = 0;
        for (const QString& source : converted) {
            // Each search starts where the previous message was found, so the messages must appear
            // in list order.
            const qsizetype found = messages.indexOf("File '" + source + "' successfully converted to VQF", at);
            QVERIFY2(found >= 0, qPrintable("out of list order: " + source + "\n" + messages));
            at = found;
        }
        // A failure of one file must not raise any message box.
        QVERIFY(host.boxes.isEmpty());
        QCOMPARE(EngineFixture::contentsOf(sources), before);
        QCOMPARE(EngineFixture::entriesIn(fixture.env().path("music")), expectedFolder(sources, converted));
        QCOMPARE(EngineFixture::entriesIn(fixture.env().path("tmp")), QStringList());
    }

    // Each row names what becomes of song.wav (the first entry), what outcome each of the two
    // entries gets, and the message expected, with %1 for the music folder.
    void firstOfTwoForOneVqfWritingNoneMakesNoDuplicate_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<FileOutcome::Kind>("wavOutcome");
        QTest::addColumn<FileOutcome::Kind>("mp3Outcome");
        QTest::addColumn<QString>("message");
        const FileOutcome::Kind skipped = FileOutcome::Kind::Skipped;
        const FileOutcome::Kind red = FileOutcome::Kind::Failed;
        const FileOutcome::Kind green = FileOutcome::Kind::Converted;
        QTest::newRow("skipped, its VQF there") << "skipped" << skipped << skipped
                                                << "Skipping '%1/song.mp3' since a converted VQF already exists.";
        QTest::newRow("missing") << "missing" << skipped << green << "File '%1/song.mp3' successfully converted to VQF";
        QTest::newRow("failing beside it") << "failing" << red << green
                                           << "File '%1/song.mp3' successfully converted to VQF";
        QTest::newRow("converted beside it") << "converted" << green << red
                                             << "'%1/song.mp3': Not converted: '%1/song.wav' of the same run";
    }

    // song.wav and song.mp3 of one run, side by side: only a WAV that
    // converts makes the MP3 a duplicate; otherwise the MP3 follows the
    // rules of any entry.
    void firstOfTwoForOneVqfWritingNoneMakesNoDuplicate()
    {
        QFETCH(QString, first);
        QFETCH(FileOutcome::Kind, wavOutcome);
        QFETCH(FileOutcome::Kind, mp3Outcome);
        QFETCH(QString, message);
        EngineFixture fixture(EngineFixture::Encoder::Ntt, EngineFixture::Host::None);
        fixture.env().settings().save("Settings", "ConcurrentFiles", "3");
        const QStringList sources{fixture.makeWav("music/song.wav", 1500),
            fixture.makeMp3("music/song.mp3", {"-b", "128"}, 1500)};
        const QString vqf = fixture.env().path("music/song.vqf");
        // An existing three-byte VQF makes both entries skip.
        if (first == "skipped")
            fixture.env().writeFile("music/song.vqf", "old");
        if (first == "missing")
            QVERIFY(QFile::remove(sources[0]));
        QMap<int, QString> titles;
        if (first == "failing")
            titles.insert(1, "mode:fail");

        RecordingHost host;
        const QString messages = RecordingHost::run(fixture.context(), sources, host, titles);
        QVERIFY2(host.ended, "the run did not end");
        QVERIFY2(messages.contains(message.arg(fixture.env().path("music"))), qPrintable(messages));
        QCOMPARE(host.outcomes.value(1), wavOutcome);
        QCOMPARE(host.outcomes.value(2), mp3Outcome);
        // The VQF holds "old" when both skipped; otherwise a newly written file starting with
        // "TWIN".
        QCOMPARE(readAll(vqf).left(4), QByteArray(first == "skipped" ? "old" : "TWIN"));
    }

    // A run without the dialog takes an IdleProcess never stored as 1.
    void unsetIdleProcessRunsTheEncoderAtLowPriority()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt, EngineFixture::Host::None);
        // The key is removed from the INI file directly, and the next line checks the settings now
        // read it as empty.
        QSettings(fixture.env().settings().fileName(), QSettings::IniFormat).remove("Settings/IdleProcess");
        QCOMPARE(fixture.env().settings().get("Settings", "IdleProcess"), QString());
        RecordingHost host;
        RecordingHost::run(fixture.context(), {fixture.makeWav("music/song.wav")}, host);
        QVERIFY2(host.ended, "the run did not end");
        QCOMPARE(host.outcomes.value(1), FileOutcome::Kind::Converted);
        // The log must show the low priority class taken for the encoder.
        QVERIFY2(fixture.logText().contains("Setting priority class to low"), qPrintable(fixture.logText()));
    }

    // A cancel ends every running encoder and cleans every entry; no VQF
    // is left, every source keeps its bytes.
    void cancelEndsEveryFile()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt, EngineFixture::Host::None);
        fixture.env().settings().save("Settings", "ConcurrentFiles", "3");
        EngineFixture::setEncoderMode("hang");
        const QStringList sources = fixture.makeSourcePairs(2);
        const QMap<QString, QByteArray> before = EngineFixture::contentsOf(sources);
        RecordingHost host;
        AppContext& context = fixture.context();
        // Once three encoders hang side by side, the user cancels.
        QTimer cancel;
        // Polls every 20 ms and cancels only once three files are at the encoding step, so the
        // cancel meets three hung encoders.
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            if (host.driver && host.filesAt(ConversionStep::Encoding) == 3)
                host.driver->cancel();
        });
        cancel.start(20);
        // Runs with 30000 as its last argument, in place of the default.
        const QString messages = RecordingHost::run(context, sources, host, {}, 30000);
        QVERIFY2(host.ended, "the run did not end");
        QVERIFY2(messages.contains("Cancelling encoding of"), qPrintable(messages));
        for (int index = 1; index <= 3; ++index)
            QCOMPARE(host.outcomes.value(index), FileOutcome::Kind::Cancelled);
        QCOMPARE(EngineFixture::contentsOf(sources), before);
        // With nothing converted, only the sources may remain in the music folder.
        QCOMPARE(EngineFixture::entriesIn(fixture.env().path("music")), expectedFolder(sources, {}));
        QCOMPARE(EngineFixture::entriesIn(fixture.env().path("tmp")), QStringList());
    }
};

QTEST_MAIN(SchedulerTest)
#include "tst_scheduler.moc"
