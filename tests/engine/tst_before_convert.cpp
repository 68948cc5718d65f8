/*
 * Tests the conversion dialog against a started main window: the information text derived from the
 * queued rows' bitrates, the bitrate list for each encoder and channel mode, how Continue hands
 * the choices to the engine and the settings, which rows Continue removes, what Cancel stores, and
 * that an empty list opens nothing. Most tests queue short WAV files and overwrite their "BR:"
 * column, so the bitrate rules run without real MP3s; the others make MP3s with lame.
 */
#include "EngineFixture.h"
#include "TestFiles.h"

#include "engine/BatchDriver.h"
#include "shell/BeforeConvertDialog.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

namespace {
// Expected whenever a row reads below 128; when both texts apply, this one always comes first,
// whatever the order of the rows.
const QString kLow = QStringLiteral(
    "You are attempting to convert MP3's that are at a bitrate of LOWER than 128kbps.  Tolvane will not convert these "
    "MP3's to VQFs.  They will all be removed from your list.");
const QString kQuality = QStringLiteral("VQF's made from MP3's of 128kbps or lower can result in a lower quality VQF "
                                        "than what you would get if you encoded straight from the CD.");
// Expected when neither rule applies, including bitrates that do not read as numbers.
const QString kNone = QStringLiteral("No necessary information ...");
// The NTT encoder offers two rates for each channel mode; SoundVQ and the program's own encoder
// share the eight-entry lists.
const QStringList kStereoNtt = {"96 Kbps", "80 Kbps"};
const QStringList kMonoNtt = {"48 Kbps", "40 Kbps"};
const QStringList kStereoSoundVq = {"96 Kbps", "80 Kbps", "64 Kbps", "48 Kbps", "40 Kbps", "32 Kbps", "20 Kbps", "16 Kbps"};
const QStringList kMonoSoundVq = {"48 Kbps", "40 Kbps", "32 Kbps", "24 Kbps", "20 Kbps", "16 Kbps", "10 Kbps", "8 Kbps"};

// Texts in display order, so a whole list is compared in one step.
QStringList items(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

// The main window's queue model, which rows are read from and written to.
QueueModel& rows(EngineFixture& fixture)
{
    return fixture.window().lvwFiles()->rows();
}

QStringList rowPaths(EngineFixture& fixture)
{
    QStringList paths;
    for (int i = 0; i < rows(fixture).rowCount(); ++i)
        paths.append(rows(fixture).row(i).path);
    return paths;
}

// WAV rows whose "BR:" column is set as an MP3's would be; "---" keeps a WAV row.
void queueWithBitrates(EngineFixture& fixture, const QStringList& bitrates)
{
    // Files are named 0.wav, 1.wav, … by index, and row i is set right after queueing file i; this
    // relies on the queue being empty beforehand.
    for (int i = 0; i < bitrates.size(); ++i) {
        fixture.queue(fixture.makeWav(QString("music/%1.wav").arg(i), 50));
        rows(fixture).setValue(i, QueueRow::Field::Bitrate, bitrates[i]);
    }
}

// The lines of a text that contain the marker, in order.
QStringList linesWith(const QString& text, const QString& marker)
{
    QStringList found;
    // Split on '\n' only, so CRLF lines keep a trailing '\r' until trimmed() drops it.
    for (const QString& line : text.split('\n')) {
        if (line.contains(marker))
            found.append(line.trimmed());
    }
    return found;
}

using Encoder = EngineFixture::Encoder;
}

// Needed so Encoder can serve as a QTest data column.
Q_DECLARE_METATYPE(EngineFixture::Encoder)

class BeforeConvertTest : public QObject {
    Q_OBJECT
private slots:
    // A fixed English locale keeps the number formatting in the compared texts independent of the
    // machine running the tests.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void information_data()
    {
        QTest::addColumn<QStringList>("bitrates");
        QTest::addColumn<QString>("text");

        QTest::newRow("WAV files only") << QStringList{"---", "---"} << kNone;
        QTest::newRow("one at 112") << QStringList{"---", "112"} << kLow;
        // Two rows below 128 give both texts, while a single row at 112 next to a WAV row gives
        // only the low-bitrate one.
        QTest::newRow("two at 112") << QStringList{"112", "---", "112"} << kLow + "\r\n\r\n" + kQuality;
        QTest::newRow("112 and 128") << QStringList{"112", "128"} << kLow + "\r\n\r\n" + kQuality;
        QTest::newRow("128 before 112") << QStringList{"128", "112"} << kLow + "\r\n\r\n" + kQuality;
        QTest::newRow("exactly 128") << QStringList{"128"} << kQuality;
        QTest::newRow("two at 128") << QStringList{"128", "128"} << kQuality;
        QTest::newRow("256 and 320") << QStringList{"256", "320"} << kNone;
        // "n/a", an empty value and "64k" are not treated as low.
        QTest::newRow("unreadable bitrate") << QStringList{"n/a", "", "64k"} << kNone;
    }

    void information()
    {
        QFETCH(QStringList, bitrates);
        QFETCH(QString, text);
        EngineFixture fixture(Encoder::Ntt);
        queueWithBitrates(fixture, bitrates);

        BeforeConvertDialog dialog(fixture.context(), fixture.window(), fixture.window().batchDriver());
        QCOMPARE(dialog.information(), text);
        // The title counts every row, WAV rows included: three bitrates give "3 files".
        QCOMPARE(dialog.lblTitle->text(), "You are about to convert " + QString::number(bitrates.size()) + " files...");
        QCOMPARE(dialog.windowTitle(), QString("Convert..."));
        QVERIFY(!dialog.chkRemoveMP3->isEnabled());
        // No dialog the test did not ask to answer may have been shown.
        QCOMPARE(fixture.env().dialogs().unexpectedCount(), 0);
    }

    // The "BR:" column as the queue fills it from real MP3 files.
    void informationForRealMp3s()
    {
        EngineFixture fixture(Encoder::SoundVq);
        // The queue reads the bitrate of real MP3s itself: 256 and 128 give only the quality text,
        // and adding a 112 file adds the low-bitrate text ahead of it.
        fixture.queue(fixture.makeMp3("music/high.mp3", {"-b", "256"}));
        fixture.queue(fixture.makeMp3("music/at128.mp3", {"-b", "128"}));
        BeforeConvertDialog onlyQuality(fixture.context(), fixture.window(), fixture.window().batchDriver());
        QCOMPARE(onlyQuality.information(), kQuality);

        fixture.queue(fixture.makeMp3("music/low.mp3", {"-b", "112"}));
        BeforeConvertDialog both(fixture.context(), fixture.window(), fixture.window().batchDriver());
        QCOMPARE(both.information(), kLow + "\r\n\r\n" + kQuality);
    }

    void channelListSwitching_data()
    {
        QTest::addColumn<Encoder>("encoder");
        QTest::addColumn<QStringList>("stereo");
        QTest::addColumn<QStringList>("mono");
        QTest::newRow("NTT") << Encoder::Ntt << kStereoNtt << kMonoNtt;
        QTest::newRow("SoundVQ") << Encoder::SoundVq << kStereoSoundVq << kMonoSoundVq;
        QTest::newRow("Tolvane's own") << Encoder::Own << kStereoSoundVq << kMonoSoundVq;
    }

    void channelListSwitching()
    {
        QFETCH(Encoder, encoder);
        QFETCH(QStringList, stereo);
        QFETCH(QStringList, mono);
        EngineFixture fixture(encoder);
        queueWithBitrates(fixture, {"---"});
        BeforeConvertDialog dialog(fixture.context(), fixture.window(), fixture.window().batchDriver());
        // Every encoder opens in stereo on the first rate.
        QVERIFY(dialog.optStereo->isChecked());
        QCOMPARE(items(dialog.cboBitrate), stereo);
        QCOMPARE(dialog.cboBitrate->currentIndex(), 0);

        // Switching from stereo to mono refills the list and resets the index to 0; clicking the
        // mode already chosen keeps the index at 1.
        dialog.optMono->click();
        QCOMPARE(items(dialog.cboBitrate), mono);
        QCOMPARE(dialog.cboBitrate->currentIndex(), 0);
        dialog.cboBitrate->setCurrentIndex(1);
        dialog.optMono->click();
        QCOMPARE(items(dialog.cboBitrate), mono);
        QCOMPARE(dialog.cboBitrate->currentIndex(), 1);

        // Switching back to stereo resets the index to 0 again; a second click on stereo keeps a
        // changed index.
        dialog.optStereo->click();
        QCOMPARE(items(dialog.cboBitrate), stereo);
        QCOMPARE(dialog.cboBitrate->currentIndex(), 0);
        dialog.cboBitrate->setCurrentIndex(1);
        dialog.optStereo->click();
        QCOMPARE(dialog.cboBitrate->currentIndex(), 1);
    }

    void handOver_data()
    {
        QTest::addColumn<Encoder>("encoder");
        QTest::addColumn<QString>("storedMode");
        QTest::addColumn<bool>("mono");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("encoderSaw");

        // The SoundVQ test encoder logs a script whose mode line names the rate per channel:
        // stereo 16 and mono 8 both give 11KHz-8Kbps and differ only in channel, stereo 20 gives
        // 10Kbps, and mono 24 gives 24Kbps.
        QTest::newRow("SoundVQ stereo 16") << Encoder::SoundVq << "0" << false << "16 Kbps"
                                           << "mode = 11KHz-8Kbps\r\nchannel = 2\r\n";
        QTest::newRow("SoundVQ mono 8") << Encoder::SoundVq << "0" << true << "8 Kbps"
                                        << "mode = 11KHz-8Kbps\r\nchannel = 1\r\n";
        QTest::newRow("SoundVQ stereo 20") << Encoder::SoundVq << "0" << false << "20 Kbps"
                                           << "mode = 11KHz-10Kbps\r\nchannel = 2\r\n";
        QTest::newRow("SoundVQ mono 24") << Encoder::SoundVq << "0" << true << "24 Kbps"
                                         << "mode = 22KHz-24Kbps\r\nchannel = 1\r\n";
        // The NTT test encoder logs its arguments separated by tabs: stereo gives "-c 1", and a
        // stored mono mode with no rate picked runs at the first mono entry, 48.
        QTest::newRow("NTT stereo 80") << Encoder::Ntt << "0" << false << "80 Kbps" << "-c\t1\t-b\t80\t";
        QTest::newRow("NTT stored mono, first entry") << Encoder::Ntt << "1" << true << "" << "-c\t0\t-b\t48\t";
    }

    // What Continue hands to the engine reaches the encoder.
    void handOver()
    {
        QFETCH(Encoder, encoder);
        QFETCH(QString, storedMode);
        QFETCH(bool, mono);
        QFETCH(QString, rate);
        QFETCH(QString, encoderSaw);
        EngineFixture fixture(encoder);
        // The stored StereoMono value decides the mode the dialog opens in; "1" opens in mono.
        fixture.env().settings().save("Settings", "StereoMono", storedMode);
        QDir().mkpath(fixture.env().path("tmp"));
        // The run is given a temporary folder inside the test environment.
        fixture.context().tempFolder = fixture.env().path("tmp");
        fixture.queue(fixture.makeWav("music/song.wav", 300));

        bool openedInMono = false;
        fixture.startRun([&](BeforeConvertDialog& dialog) {
            // Read before the callback changes anything, so it reflects how the dialog opened.
            openedInMono = dialog.optMono->isChecked() && dialog.cboBitrate->currentIndex() == 0;
            if (mono && !dialog.optMono->isChecked())
                dialog.optMono->click();
            if (!rate.isEmpty())
                dialog.cboBitrate->setCurrentText(rate);
        });
        QCOMPARE(openedInMono, storedMode == "1");
        fixture.runToEnd();

        // The SoundVQ test encoder writes what it saw to encoder.log plus ".script"; NTT writes to
        // encoder.log itself.
        const QString seen = encoder == Encoder::SoundVq ? fixture.encoderLog() + ".script" : fixture.encoderLog();
        QVERIFY2(readAll(seen).contains(encoderSaw.toLatin1()), readAll(seen).constData());
        // Continue stores the mode that was finally chosen, as "1" for mono and "0" for stereo.
        QCOMPARE(fixture.env().settings().get("Settings", "StereoMono"), mono ? QString("1") : QString("0"));
        QCOMPARE(rows(fixture).row(0).status, QueueRow::Status::Green);
    }

    // Every row is examined once, also the ones that move up after a removal.
    void continueFiltersEveryRow()
    {
        EngineFixture fixture(Encoder::Ntt);
        const QString low = fixture.makeMp3("music/low.mp3", {"-b", "112"});
        const QString keep = fixture.makeWav("music/keep.wav", 200);
        const QString ninetySix = fixture.makeWav("music/ninetysix.wav", 50);
        const QString eighty = fixture.makeWav("music/eighty.wav", 50);
        const QString at128 = fixture.makeMp3("music/at128.mp3", {"-b", "128"});
        // 10 ms of mono 8 kHz 16-bit sound is 80 samples, so 160 data bytes plus a 44-byte header,
        // 204 bytes in all, which the Size column shows as "0KB".
        const QString tiny = fixture.makeWav("music/tiny.wav", 10, 1, 8000);
        const QString unreadable = fixture.makeWav("music/unreadable.wav", 200);
        const QString last = fixture.makeWav("music/last.wav", 50);
        for (const QString& path : {low, keep, ninetySix, eighty, at128, tiny, unreadable, last})
            fixture.queue(path);
        // Rows 2 and 3 move up once row 0 is removed, so they are only checked when each row is
        // examined after a removal; row 6 keeps an unreadable bitrate and row 7 is low again at
        // the end.
        rows(fixture).setValue(2, QueueRow::Field::Bitrate, "96");
        rows(fixture).setValue(3, QueueRow::Field::Bitrate, "80");
        rows(fixture).setValue(6, QueueRow::Field::Bitrate, "n/a");
        rows(fixture).setValue(7, QueueRow::Field::Bitrate, "112");
        QCOMPARE(rows(fixture).row(0).value(QueueRow::Field::Bitrate), QString("112"));
        QCOMPARE(rows(fixture).row(5).value(QueueRow::Field::Size), QString("0KB"));

        QString information;
        fixture.startRun([&information](BeforeConvertDialog& dialog) { information = dialog.information(); });
        QCOMPARE(information, kLow + "\r\n\r\n" + kQuality);
        // Low rows 0, 2, 3 and 7 and the 0KB row are gone; the rest keep their order.
        QCOMPARE(rowPaths(fixture), (QStringList{keep, at128, unreadable}));
        const QString messages = fixture.runToEnd();

        QStringList removedMessages;
        QStringList removedLog;
        for (const QString& path : {low, ninetySix, eighty, last}) {
            removedMessages.append("Removing '" + path + "' for less than 128");
            removedLog.append("Removing '" + path + "' for a less than 128kbps bitrate");
        }
        // Each message line carries a prefix, so only its end is compared, in queue order: low,
        // 96, 80, last.
        const QStringList shown = linesWith(messages, "Removing '");
        QCOMPARE(shown.size(), 4);
        for (int i = 0; i < shown.size(); ++i)
            QVERIFY2(shown[i].endsWith(removedMessages[i]), qPrintable(shown[i]));
        const QStringList logged = linesWith(fixture.logText(), "Removing '");
        QCOMPARE(logged.size(), 4);
        for (int i = 0; i < logged.size(); ++i)
            QVERIFY2(logged[i].endsWith(removedLog[i]), qPrintable(logged[i]));
        QVERIFY(fixture.logText().contains("Building files array (3 files)"));
        // The 0KB row is removed without a message naming it.
        QVERIFY(!messages.contains(tiny));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(rows(fixture).row(i).status, QueueRow::Status::Green);
        QCOMPARE(fixture.env().dialogs().unexpectedCount(), 0);
    }

    void cancelStoresTheOptions()
    {
        EngineFixture fixture(Encoder::SoundVq);
        fixture.env().settings().save("Settings", "ShowEncoder", "0");
        fixture.queue(fixture.makeWav("music/song.wav", 50));
        rows(fixture).setValue(0, QueueRow::Field::Bitrate, "96");
        // The callback changes every option and then rejects; Cancel must still store each change.
        fixture.env().dialogs().answerDialog([](QDialog& shown) {
            auto& dialog = static_cast<BeforeConvertDialog&>(shown);
            dialog.chkSkipIfVQF->setChecked(false);
            dialog.chkIdleProcess->setChecked(true);
            dialog.chkShowEncoder->setChecked(true);
            dialog.cboQuality->setCurrentIndex(1);
            dialog.optMono->click();
            return int(QDialog::Rejected);
        });
        fixture.window().cmdEncode()->click();

        const SettingsStore& settings = fixture.env().settings();
        QCOMPARE(settings.get("Settings", "SkipIfVQF"), QString("0"));
        QCOMPARE(settings.get("Settings", "IdleProcess"), QString("1"));
        QCOMPARE(settings.get("Settings", "ShowEncoder"), QString("1"));
        // QualMode "1" is cboQuality index 1, which reopens as "Normal".
        QCOMPARE(settings.get("Settings", "QualMode"), QString("1"));
        QCOMPARE(settings.get("Settings", "StereoMono"), QString("1"));
        QCOMPARE(rows(fixture).rowCount(), 1);
        // A rejected dialog starts no run and leaves the encode button enabled.
        QVERIFY(!fixture.window().batchDriver().running());
        QVERIFY(fixture.window().cmdEncode()->isEnabled());
        QVERIFY(!fixture.logText().contains("Beginning encoding process"));

        BeforeConvertDialog reopened(fixture.context(), fixture.window(), fixture.window().batchDriver());
        QVERIFY(!reopened.chkSkipIfVQF->isChecked());
        QVERIFY(reopened.chkIdleProcess->isChecked());
        QVERIFY(reopened.chkShowEncoder->isChecked());
        QCOMPARE(reopened.cboQuality->currentText(), QString("Normal"));
        QVERIFY(reopened.optMono->isChecked());
        QCOMPARE(items(reopened.cboBitrate), kMonoSoundVq);
        QCOMPARE(fixture.env().dialogs().unexpectedCount(), 0);
    }

    // The box offers the low priority unticked when it was never stored,
    // though a run without the dialog takes it as chosen.
    void unsetIdleProcessIsOfferedUnticked()
    {
        EngineFixture fixture(Encoder::Ntt);
        // Removed straight from the INI file, so the key is absent rather than set to "0".
        QSettings(fixture.env().settings().fileName(), QSettings::IniFormat).remove("Settings/IdleProcess");
        BeforeConvertDialog dialog(fixture.context(), fixture.window(), fixture.window().batchDriver());
        QVERIFY(!dialog.chkIdleProcess->isChecked());
    }

    void emptyListOpensNothing()
    {
        EngineFixture fixture(Encoder::Ntt);
        fixture.window().cmdEncode()->click();
        // An empty queue opens no dialog at all.
        QVERIFY(fixture.env().dialogs().shown().isEmpty());
        QCOMPARE(fixture.env().dialogs().unexpectedCount(), 0);
    }
};

QTEST_MAIN(BeforeConvertTest)
#include "tst_before_convert.moc"
