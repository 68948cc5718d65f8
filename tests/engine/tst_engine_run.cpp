#include "EngineFixture.h"

#include "engine/BatchDriver.h"
#include "engine/BeforeConvertDialog.h"
#include "engine/EncoderLauncher.h"
#include "platform/DialogSeam.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "shell/MainWindow.h"
#include "web/WebPanel.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPushButton>
#include <QLocale>
#include <QTest>

namespace {
QueueRow::Status statusOf(MainWindow& window, int row)
{
    return window.lvwFiles()->rows().row(row).status;
}

QStringList leftoverFiles(const QString& folder, const QStringList& expected)
{
    QStringList extra = QDir(folder).entryList(QDir::Files);
    for (const QString& name : expected)
        extra.removeAll(name);
    return extra;
}
}

class EngineRunTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void convertsWavAndMp3_data()
    {
        QTest::addColumn<bool>("soundVq");
        QTest::newRow("NTT encoder") << false;
        QTest::newRow("SoundVQ encoder") << true;
    }

    void convertsWavAndMp3()
    {
        QFETCH(bool, soundVq);
        EngineFixture fixture(soundVq ? EngineFixture::Encoder::SoundVq : EngineFixture::Encoder::Ntt);
        const QString wav = fixture.makeWav("music/song.wav");
        const QString mp3 = fixture.makeMp3("music/tune.mp3",
            {"-b", "160", "--tt", "Tune Title", "--ta", "Tune Artist", "--tc", "Tune Comment", "--ty", "1999"});
        const QByteArray wavBytes = EngineFixture::readAll(wav);
        const QByteArray mp3Bytes = EngineFixture::readAll(mp3);
        fixture.queue(wav);
        fixture.queue(mp3);
        QueueModel& rows = fixture.window().lvwFiles()->rows();
        rows.setValue(0, 4, "Song Title");
        if (soundVq)
            rows.setValue(0, 5, "Song Artist");

        fixture.startRun();
        const QString messages = fixture.runToEnd();

        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Green);
        QCOMPARE(statusOf(fixture.window(), 1), QueueRow::Status::Green);
        QCOMPARE(EngineFixture::readAll(wav), wavBytes);
        QCOMPARE(EngineFixture::readAll(mp3), mp3Bytes);
        QCOMPARE(leftoverFiles(fixture.env().path("music"), {"song.wav", "tune.mp3", "song.vqf", "tune.vqf"}), QStringList());

        const QString today = QLocale().toString(QDate::currentDate(), "M/d/yyyy");
        const QJsonObject wavTags = EngineFixture::probeTags(fixture.env().path("music/song.vqf"));
        QCOMPARE(wavTags["title"].toString(), QString("Song Title"));
        QCOMPARE(wavTags["comment"].toString(), "Encoded on " + today);
        const QJsonObject mp3Tags = EngineFixture::probeTags(fixture.env().path("music/tune.vqf"));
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
        const QStringList expectedOrder = {"Beginning encoding process", "Building files array (2 files)",
            "Current file: '" + wav + "'", soundVq ? "Writing output script file" : "Removing WAV header for NTT encoder",
            "Command string: ", soundVq ? "Launching SVQ encoder" : "Launching NTT encoder", "Deleting NTT readme",
            "No temp wave file?", "Conversion successful!", "Current file: '" + mp3 + "'", "Converting to WAV: '" + mp3 + "'",
            "Done decoding WAV file", "Current file: '" + fixture.env().path("music/tune.wav") + "'",
            "Deleting temp WAV file ('", "Delete succeeded", "Conversion successful!", "Done encoding batch"};
        qsizetype at = 0;
        for (const QString& line : expectedOrder) {
            const qsizetype found = log.indexOf(line, at);
            QVERIFY2(found >= 0, qPrintable("missing in order: " + line + "\n" + log));
            at = found + line.size();
        }
        QVERIFY(fixture.window().cmdEncode()->isEnabled());
        QVERIFY(!fixture.window().statusWindowLoaded());
        QCOMPARE(fixture.window().webPanel()->requestedUrl().path(), QString("/tolvane/convertsuccessful.php3"));
        QCOMPARE(DialogSeam::unexpectedCount(), 0);
    }
};

QTEST_MAIN(EngineRunTest)
#include "tst_engine_run.moc"
