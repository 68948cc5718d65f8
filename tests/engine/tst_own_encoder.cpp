/*
 * Runs whole conversions through the main window with EngineFixture set to the program's own
 * encoder, then checks each row's status, the folder's contents, that sources keep their bytes,
 * the log and messages, and through VqfDecoding and probeTags that every VQF decodes to the wanted
 * channel count and length with the right tags. Separate slots cover stereo and mono at chosen
 * bitrates and concurrency, unusual WAV layouts read without a copy, a cancel in the middle of an
 * encode, and an encoder that fails on an absent data file.
 */
#include "EngineFixture.h"
#include "TestFiles.h"
#include "TestWav.h"

#include "engine/BatchDriver.h"
#include "platform/VqfDecoding.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "shell/BeforeConvertDialog.h"
#include "shell/MainWindow.h"
#include "web/WebPanel.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRadioButton>
#include <QTest>
#include <QUrlQuery>
#include <QtEndian>

// Tolvane's own encoder through the window, the real program beside the
// real one and no Windows program anywhere: what it writes must decode to
// the end with the channels and the length asked for.
namespace {
QueueRow::Status statusOf(MainWindow& window, int row)
{
    return window.lvwFiles()->rows().row(row).status;
}

QStringList entries(const QString& folder)
{
    // Hidden entries are included and sorted by name, so a temporary file left beside the outputs
    // shows up in the comparisons.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void verifyDecodes(const QString& vqf, int channels, double seconds)
{
    const VqfDecoding decoded = VqfDecoding::decode(vqf);
    // failedAt is nonzero when decoding stopped early; the reason is printed with the path.
    QVERIFY2(!decoded.failedAt, qPrintable(vqf + ": " + decoded.reason));
    QCOMPARE(decoded.channels, channels);
    // The length may differ from the source by less than a quarter second; e.g. a 3000-length WAV
    // checked against 3.0 passes from 2.76 to 3.24.
    QVERIFY2(qAbs(decoded.seconds() - seconds) < 0.25, qPrintable(QString::number(decoded.seconds())));
}
}

class OwnEncoderTest : public QObject {
    Q_OBJECT
private slots:
    void convertsWithoutAnyWindowsProgram_data()
    {
        QTest::addColumn<bool>("mono");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<int>("atOnce");
        QTest::newRow("stereo 96, one at a time") << false << "96 Kbps" << 1;
        QTest::newRow("mono 20, two at once") << true << "20 Kbps" << 2;
        QTest::newRow("stereo 32, two at once") << false << "32 Kbps" << 2;
    }

    void convertsWithoutAnyWindowsProgram()
    {
        QFETCH(bool, mono);
        QFETCH(QString, rate);
        QFETCH(int, atOnce);
        EngineFixture fixture(EngineFixture::Encoder::Own);
        // The number of files converted at once is stored in the settings before the run starts.
        fixture.env().settings().save("Settings", "ConcurrentFiles", QString::number(atOnce));
        const QString wav = fixture.makeWav("music/song.wav", 3000, 2, 48000);
        const QString mp3 = fixture.makeMp3("music/tune.mp3", {"-b", "160", "--ta", "Tune Artist"}, 2000);
        const QString plain = fixture.makeWav("music/plain.wav", 1500, 1, 22050);
        const QMap<QString, QByteArray> sources = EngineFixture::contentsOf({wav, mp3, plain});
        // Queued in this order, so row 0 is the WAV whose tags are set below.
        for (const QString& source : {wav, mp3, plain})
            fixture.queue(source);
        QueueModel& rows = fixture.window().lvwFiles()->rows();
        QCOMPARE(rows.columnCount(), 8);
        rows.setValue(0, QueueRow::Field::Title, "Song Title");
        rows.setValue(0, QueueRow::Field::Artist, "Song Artist");
        rows.setValue(0, QueueRow::Field::Copyright, "Song Copyright");

        // The callback drives the dialog shown before converting; the bitrate check makes the row
        // fail if the combo box has no such entry.
        fixture.startRun([&](BeforeConvertDialog& dialog) {
            if (mono)
                dialog.optMono->click();
            dialog.cboBitrate->setCurrentText(rate);
            QCOMPARE(dialog.cboBitrate->currentText(), rate);
        });
        const QString messages = fixture.runToEnd(120000);

        for (int row = 0; row < 3; ++row)
            QCOMPARE(statusOf(fixture.window(), row), QueueRow::Status::Green);
        // Sources, including the MP3, must keep their exact bytes.
        QCOMPARE(EngineFixture::contentsOf({wav, mp3, plain}), sources);
        QCOMPARE(entries(fixture.env().path("music")),
            QStringList({"plain.vqf", "plain.wav", "song.vqf", "song.wav", "tune.mp3", "tune.vqf"}));
        const int channels = mono ? 1 : 2;
        // Every VQF has the channel count chosen in the dialog, whatever the source had: the mono
        // plain.wav becomes stereo in the stereo rows.
        verifyDecodes(fixture.env().path("music/song.vqf"), channels, 3.0);
        verifyDecodes(fixture.env().path("music/tune.vqf"), channels, 2.0);
        verifyDecodes(fixture.env().path("music/plain.vqf"), channels, 1.5);
        const QJsonObject songTags = EngineFixture::probeTags(fixture.env().path("music/song.vqf"));
        QCOMPARE(songTags["title"].toString(), QString("Song Title"));
        QCOMPARE(songTags["author"].toString(), QString("Song Artist"));
        QCOMPARE(songTags["copyright"].toString(), QString("Song Copyright"));
        // The MP3's artist tag, given to the MP3 maker with --ta, must reach the VQF's author
        // field.
        QCOMPARE(EngineFixture::probeTags(fixture.env().path("music/tune.vqf"))["author"].toString(),
            QString("Tune Artist"));
        QVERIFY2(messages.contains("File '" + plain + "' successfully converted to VQF"), qPrintable(messages));
        const QString log = fixture.logText();
        QVERIFY(log.contains("Reading WAV for Tolvane's own encoder"));
        QVERIFY(log.contains("Launching Tolvane's own encoder"));
        // The web panel's requested URL must carry the encoder's number in its "enc" query item.
        QCOMPARE(QUrlQuery(fixture.window().webPanel()->requestedUrl()).queryItemValue("enc"), QString("2"));
    }

    void readsTheUsersWavAsItIs_data()
    {
        QTest::addColumn<QByteArray>("wav");
        QTest::addColumn<double>("seconds");
        using TestWav::Sample;
        QTest::newRow("24-bit, 48 kHz") << TestWav::toneWav(2, 48000, Sample::Int24, 2.0) << 2.0;
        QTest::newRow("float, mono, 22 kHz") << TestWav::toneWav(1, 22050, Sample::Float32, 2.0) << 2.0;
        QTest::newRow("extensible, 8-bit") << TestWav::toneWav(2, 32000, Sample::UInt8, 2.0, true) << 2.0;
        // A three-second 16-bit stereo WAV whose four bytes at offset 40 are set to all ones, the
        // row's "data size never written" case; the decoded length must still be 3 seconds.
        QByteArray unfinished = TestWav::toneWav(2, 44100, Sample::Int16, 3.0);
        qToLittleEndian(quint32(0xFFFFFFFF), unfinished.data() + 40);
        QTest::newRow("data size never written") << unfinished << 3.0;
    }

    // The program reads every layout itself: the WAV goes to it as it is,
    // with no copy beside it, and it is never written. Its tags are UTF-8,
    // so no character is lost.
    void readsTheUsersWavAsItIs()
    {
        QFETCH(QByteArray, wav);
        QFETCH(double, seconds);
        EngineFixture fixture(EngineFixture::Encoder::Own);
        const QString source = fixture.env().writeFile("music/take.wav", wav);
        fixture.queue(source);
        fixture.window().lvwFiles()->rows().setValue(0, QueueRow::Field::Title, QString::fromUtf8("Ωmega ☃ café"));
        fixture.startRun();
        const QString messages = fixture.runToEnd(60000);

        // The messages are printed if the row did not end Green.
        QVERIFY2(statusOf(fixture.window(), 0) == QueueRow::Status::Green, qPrintable(messages));
        // The source is compared whole, so any write to it, even a header repair, fails the test.
        QCOMPARE(readAll(source), wav);
        QCOMPARE(entries(fixture.env().path("music")), (QStringList{"take.vqf", "take.wav"}));
        // The output is stereo for every row, including the mono source.
        verifyDecodes(fixture.env().path("music/take.vqf"), 2, seconds);
        // The log must show the source path itself passed quoted to the encoder, not the path of a
        // converted copy.
        QVERIFY(fixture.logText().contains("\"" + source + "\" \""));
        QCOMPARE(EngineFixture::probeTags(fixture.env().path("music/take.vqf"))["title"].toString(),
            QString::fromUtf8("Ωmega ☃ café"));
        // Since the tags go to this encoder as UTF-8, the warning about lost characters must not
        // appear.
        QVERIFY(!messages.contains("some characters of the tags could not be stored"));
    }

    // Asked to end, the program removes what it wrote; the source keeps
    // its bytes and nothing is left beside it.
    void cancelMidEncodeLeavesNoOutput()
    {
        EngineFixture fixture(EngineFixture::Encoder::Own);
        // A long WAV, so the encode is still running when the cancel comes.
        const QString wav = fixture.makeWav("music/long.wav", 300000);
        const QByteArray before = readAll(wav);
        fixture.queue(wav);
        fixture.startRun();
        QVERIFY(fixture.waitForEncoder());
        // The process id is kept to check later that this same process is gone.
        const qint64 encoder = fixture.encoderPid();
        QVERIFY(QTest::qWaitFor([&] {
            // Waits up to ten seconds for the hidden temporary output beside the source, so the
            // cancel comes after the encoder has started writing.
            return !QDir(fixture.env().path("music")).entryList({".long.tolvane-*.vqf"}, QDir::Files | QDir::Hidden).isEmpty();
        }, 10000));
        // Its progress comes from the lines it prints.
        const auto progress = [&] { return fixture.window().lvwFiles()->rows().row(0).progress; };
        QVERIFY(QTest::qWaitFor([&] { return progress() > 0; }, 10000));
        // Same pid and under 100 percent means the first encoder is still at work, so the cancel
        // really interrupts an encode.
        QVERIFY2(fixture.encoderPid() == encoder && progress() < 100, "the encoder ended before the cancel");
        fixture.window().batchDriver().cancel();
        const QString messages = fixture.runToEnd(60000);

        QVERIFY(messages.contains("Cancelling encoding of '" + wav + "'"));
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Red);
        QCOMPARE(readAll(wav), before);
        QCOMPARE(entries(fixture.env().path("music")), QStringList{"long.wav"});
        // No /proc entry for the saved pid means the encoder process has ended.
        QVERIFY(!QFile::exists(QString("/proc/%1").arg(encoder)));
    }

    // A program that says why it failed is heard: its line reaches the
    // message window and the log.
    void theProgramsOwnReasonIsShown()
    {
        EngineFixture fixture(EngineFixture::Encoder::Own);
        // Removing this file from the program folder makes the encoder fail, and the expected
        // message names the file.
        QFile::remove(fixture.env().programFolder() + "/twinvq-tables.bin");
        const QString wav = fixture.makeWav("music/song.wav");
        fixture.queue(wav);
        fixture.startRun();
        const QString messages = fixture.runToEnd(60000);
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Red);
        QVERIFY2(messages.contains("twinvq-tables.bin"), qPrintable(messages));
        QVERIFY(fixture.logText().contains("Encoder said: "));
        QCOMPARE(entries(fixture.env().path("music")), QStringList{"song.wav"});
    }
};

QTEST_MAIN(OwnEncoderTest)
#include "tst_own_encoder.moc"
