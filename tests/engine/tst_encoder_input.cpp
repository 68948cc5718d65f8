/*
 * Drives whole conversion runs through EngineFixture and checks what the test encoders were handed
 * and what is left on disk afterwards. Each test writes tone sources (WAVs built by TestWav, MP3s
 * made by running lame), queues them in the main window, starts a run, and waits for runToEnd to
 * return the run's messages. Some runs pass startRun a callback that sets the BeforeConvertDialog.
 * The encoder log with the ".input" suffix holds one tab-separated line per job. The helpers parse
 * that log, map each temporary output name back to the VQF beside its source, and read row
 * statuses and folder listings for the checks.
 */
#include "EngineFixture.h"
#include "OtherFileSystem.h"
#include "TestFiles.h"
#include "TestWav.h"

#include "engine/BatchDriver.h"
#include "shell/BeforeConvertDialog.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QtEndian>

namespace {
// Length of every generated tone; at the 44100 Hz rate below it is 22050 frames.
constexpr double kSeconds = 0.5;
// Rate the NTT encoder must receive whatever the source rate was; the SoundVQ log line is checked
// against it too.
constexpr int kNttRate = 44100;

// One queued source and the format it was written in; mp3 widens the frame tolerance in the first
// test.
struct Source {
    QString path;
    int channels = 0;
    int rate = 0;
    bool mp3 = false;
};

// What the test NTT encoder recorded about one job.
struct Received {
    // input is the path the encoder read; frames is a sample-frame count and toneHz the measured
    // pitch, both checked against the tone that was written.
    QString input;
    int channels = 0;
    qint64 frames = 0;
    double toneHz = 0;
};

// The encoder writes ".<stem>.tolvane-XXXXXX.vqf" beside the VQF.
QString vqfWritten(const QString& output)
{
    // Folder part without its trailing slash.
    const QString folder = output.left(output.lastIndexOf('/'));
    // Adding 2 skips the slash and the leading dot of the hidden name, so
    // "/m/.song.tolvane-ab12cd.vqf" gives folder "/m", name "song.tolvane-ab12cd.vqf", and the
    // result "/m/song.vqf".
    const QString name = output.mid(folder.size() + 2);
    return folder + "/" + name.left(name.lastIndexOf(".tolvane-")) + ".vqf";
}

// Keys each job by the VQF it was writing, so results can be looked up per source whatever order
// the jobs ran in. The fields are output path, input path, channels, frames and pitch. A line with
// any other field count is skipped, and a later line for the same VQF replaces an earlier one.
QHash<QString, Received> receivedByVqf(const QString& encoderLog)
{
    QHash<QString, Received> received;
    for (const QString& line : QString::fromUtf8(readAll(encoderLog + ".input")).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        if (fields.size() == 5)
            received.insert(vqfWritten(fields[0]), {fields[1], fields[2].toInt(), fields[3].toLongLong(), fields[4].toDouble()});
    }
    return received;
}

QString vqfOf(const QString& source)
{
    // Replaces the last extension, so "src/2ch 48000 s24.wav" becomes "src/2ch 48000 s24.vqf".
    return source.left(source.lastIndexOf('.')) + ".vqf";
}

QueueRow::Status statusOf(MainWindow& window, int row)
{
    // Rows are numbered in queue order, so tests index them in the order they queued their files.
    return window.lvwFiles()->rows().row(row).status;
}

// Hidden ones and folders too: the run's temporary files are hidden.
QStringList filesIn(const QString& folder)
{
    // Sorted by name so the result can be compared with a sorted expected list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Writes a 16-bit tone WAV, then has lame encode it to the MP3 at relative at 128 kbit/s in mono
// or stereo mode. Any rate other than 22050 is resampled to 44.1 kHz. It waits up to 30 s, then
// deletes the WAV so only the MP3 stays in the folder.
QString mp3From(EngineFixture& fixture, const QString& relative, int channels, int rate)
{
    const QString wav = fixture.env().writeFile(relative + ".wav",
        TestWav::toneWav(channels, rate, TestWav::Sample::Int16, kSeconds));
    const QString mp3 = fixture.env().path(relative);
    QProcess lame;
    lame.start("lame", {"--quiet", "-b", "128", "-m", channels == 1 ? "m" : "s", "--resample",
                           rate == 22050 ? "22.05" : "44.1", wav, mp3});
    lame.waitForFinished(30000);
    QFile::remove(wav);
    return mp3;
}

// Used as the startRun callback: clicks the mono radio button for 1 and the stereo one for any
// other value, and clears chkSkipIfVQF.
void chooseChannels(BeforeConvertDialog& dialog, int channels)
{
    (channels == 1 ? dialog.optMono : dialog.optStereo)->click();
    dialog.chkSkipIfVQF->setChecked(false);
}
}

class EncoderInputTest : public QObject {
    Q_OBJECT
private slots:
    // Each row runs the whole format matrix with one output channel choice.
    void nttReceivesTheDeclaredFormat_data()
    {
        QTest::addColumn<int>("channels");
        QTest::newRow("Mono") << 1;
        QTest::newRow("Stereo") << 2;
    }

    // Every source format in one run: the encoder gets 16-bit PCM at 44100 Hz
    // with the chosen channels, of the source's length and pitch; the user's
    // files stay as they were, and only a WAV already in that form is
    // handed over in place.
    void nttReceivesTheDeclaredFormat()
    {
        QFETCH(int, channels);
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        // Sample formats paired with the short names used in the file names.
        const QList<std::pair<TestWav::Sample, QString>> samples = {{TestWav::Sample::UInt8, "u8"},
            {TestWav::Sample::Int16, "s16"}, {TestWav::Sample::Int24, "s24"}, {TestWav::Sample::Float32, "f32"}};
        QList<Source> sources;
        // 2 channel counts × 3 rates × 4 sample formats give 24 WAVs, named like "src/1ch 22050
        // u8.wav".
        for (int sourceChannels : {1, 2}) {
            for (int rate : {22050, 44100, 48000}) {
                for (const auto& [sample, name] : samples) {
                    const QString path = fixture.env().writeFile(
                        QString("src/%1ch %2 %3.wav").arg(sourceChannels).arg(rate).arg(name),
                        TestWav::toneWav(sourceChannels, rate, sample, kSeconds));
                    sources.append({path, sourceChannels, rate, false});
                }
            }
        }
        // A stereo 48000 Hz 24-bit file built with toneWav's last flag set.
        sources.append({fixture.env().writeFile("src/extensible 24-bit.wav",
                            TestWav::toneWav(2, 48000, TestWav::Sample::Int24, kSeconds, true)),
            2, 48000, false});
        // 16-bit at 44100 Hz, but with a chunk between the format and the samples.
        sources.append({fixture.env().writeFile("src/extra chunk.wav",
                            TestWav::pcm16(channels, kNttRate,
                                TestWav::toneWav(channels, kNttRate, TestWav::Sample::Int16, kSeconds).mid(44),
                                QByteArray("LIST\x04\0\0\0INFO", 12))),
            channels, kNttRate, false});
        // Four MP3s, mono and stereo at 22050 and 44100 Hz, bring the total to 30 sources.
        for (int sourceChannels : {1, 2}) {
            for (int rate : {22050, 44100}) {
                const QString relative = QString("src/%1ch %2.mp3").arg(sourceChannels).arg(rate);
                sources.append({mp3From(fixture, relative, sourceChannels, rate), sourceChannels, rate, true});
            }
        }
        // Every source's bytes before the run, compared afterwards to show the run left each
        // source unchanged.
        QHash<QString, QByteArray> before;
        for (const Source& source : sources) {
            before.insert(source.path, readAll(source.path));
            fixture.queue(source.path);
        }
        // Each source must get its own row, so row i matches sources[i] in the checks below.
        QCOMPARE(fixture.window().lvwFiles()->rows().rowCount(), sources.size());

        // runToEnd's limit is raised to 120000 for this 30-file run; the messages it returns go
        // into the failure text.
        fixture.startRun([channels](BeforeConvertDialog& dialog) { chooseChannels(dialog, channels); });
        const QString messages = fixture.runToEnd(120000);

        const QHash<QString, Received> received = receivedByVqf(fixture.encoderLog());
        for (int row = 0; row < sources.size(); ++row) {
            const Source& source = sources[row];
            const QString name = QFileInfo(source.path).fileName();
            // A failing row reports its file name together with every message of the run.
            QVERIFY2(statusOf(fixture.window(), row) == QueueRow::Status::Green, qPrintable(name + "\n" + messages));
            QCOMPARE(readAll(source.path), before[source.path]);
            // Every source must appear in the log under its own VQF.
            QVERIFY2(received.contains(vqfOf(source.path)), qPrintable(name));
            const Received& got = received[vqfOf(source.path)];
            QCOMPARE(got.channels, channels);
            // 0.5 s × 44100 = 22050 frames, whatever the source rate.
            const double expectedFrames = kSeconds * kNttRate;
            // A resampler may end a few samples either way; an MP3 decoder
            // may add or drop up to about a frame.
            const double tolerance = source.mp3 ? 0.03 * kNttRate : 4;
            QVERIFY2(qAbs(got.frames - expectedFrames) <= tolerance,
                qPrintable(QString("%1: %2 frames").arg(name).arg(got.frames)));
            // Within 15 Hz of 440, so a 22050 Hz source passed on as 44100 Hz without resampling
            // would read near 880 Hz and fail.
            QVERIFY2(qAbs(got.toneHz - 440) < 15, qPrintable(QString("%1: %2 Hz").arg(name).arg(got.toneHz)));
            // Always a file of the run's own, in a hidden folder beside the source.
            QVERIFY2(got.input.startsWith(fixture.env().path("src/.tolvane-")), qPrintable(got.input));
        }
        // Only each source and its VQF may remain in src, so a leftover hidden job folder fails
        // the comparison. tmp must be empty, and no unexpected dialog may have appeared.
        QStringList expected;
        for (const Source& source : sources)
            expected << QFileInfo(source.path).fileName() << QFileInfo(vqfOf(source.path)).fileName();
        expected.sort();
        QCOMPARE(filesIn(fixture.env().path("src")), expected);
        QCOMPARE(filesIn(fixture.env().path("tmp")), QStringList());
        QCOMPARE(fixture.env().dialogs().unexpectedCount(), 0);
    }

    void soundVqGetsMp3sInTheDeclaredFormat_data()
    {
        // Each row sets the channels the run declares for both MP3s.
        QTest::addColumn<int>("channels");
        QTest::newRow("Mono") << 1;
        QTest::newRow("Stereo") << 2;
    }

    // The script declares the channels; the decoded WAV carries the same.
    void soundVqGetsMp3sInTheDeclaredFormat()
    {
        QFETCH(int, channels);
        // SoundVQ's log line has the rate in field 2 and a duration in seconds in field 3, where
        // NTT's has a frame count.
        EngineFixture fixture(EngineFixture::Encoder::SoundVq);
        // In each row at least one of these two files differs from the declared format in channels
        // or rate.
        const QString mono = mp3From(fixture, "src/mono 22050.mp3", 1, 22050);
        const QString stereo = mp3From(fixture, "src/stereo 44100.mp3", 2, 44100);
        fixture.queue(mono);
        fixture.queue(stereo);
        fixture.startRun([channels](BeforeConvertDialog& dialog) { chooseChannels(dialog, channels); });
        fixture.runToEnd();
        const QStringList lines = QString::fromUtf8(readAll(fixture.encoderLog() + ".input")).split('\n', Qt::SkipEmptyParts);
        // One line per MP3.
        QCOMPARE(lines.size(), 2);
        for (const QString& line : lines) {
            const QStringList fields = line.split('\t');
            QCOMPARE(fields.value(1).toInt(), channels);
            QCOMPARE(fields.value(2).toInt(), kNttRate);
            // Within 0.03 s of the 0.5 s tone.
            QVERIFY2(qAbs(fields.value(3).toDouble() - kSeconds) < 0.03, qPrintable(line));
        }
    }

    void unreadableWavFailsItsEntryOnly()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        QByteArray compressed = TestWav::toneWav(2, kNttRate, TestWav::Sample::Int16, kSeconds);
        // Byte 20 of the 44-byte header is the format code; 0x55 is 85, the number the expected
        // message quotes.
        compressed[20] = 0x55;
        const QString bad = fixture.env().writeFile("src/compressed.wav", compressed);
        const QString good = fixture.makeWav("src/good.wav");
        fixture.queue(bad);
        fixture.queue(good);
        fixture.startRun();
        const QString messages = fixture.runToEnd();
        // The exact message text, including the source path, must appear.
        QVERIFY2(messages.contains("Cannot read '" + bad + "' as PCM audio: it holds compressed audio (format 85), not PCM"),
            qPrintable(messages));
        // Only the bad entry fails: the good one queued after it still converts, and the bad one
        // gets no VQF.
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Red);
        QCOMPARE(statusOf(fixture.window(), 1), QueueRow::Status::Green);
        QCOMPARE(readAll(bad), compressed);
        QCOMPARE(filesIn(fixture.env().path("src")), (QStringList{"compressed.wav", "good.vqf", "good.wav"}));
    }

    void wavWithoutAUsableSizeIsReadToItsEnd_data()
    {
        QTest::addColumn<bool>("soundVq");
        QTest::addColumn<quint32>("declared");
        for (const bool soundVq : {false, true}) {
            const char* encoder = soundVq ? "SoundVQ" : "NTT";
            // Three declared sizes per encoder, six rows in all.
            QTest::addRow("%s, size 0", encoder) << soundVq << quint32(0);
            QTest::addRow("%s, size 0xFFFFFFFF", encoder) << soundVq << quint32(0xFFFFFFFF);
            QTest::addRow("%s, more than the file holds", encoder) << soundVq << quint32(10'000'000);
        }
    }

    // A recorder that never finished its file: the samples run to the end
    // of the file, and the encoder gets all of them.
    void wavWithoutAUsableSizeIsReadToItsEnd()
    {
        QFETCH(bool, soundVq);
        QFETCH(quint32, declared);
        EngineFixture fixture(soundVq ? EngineFixture::Encoder::SoundVq : EngineFixture::Encoder::Ntt);
        // 3 s of stereo 16-bit audio at 44100 Hz, which is 132300 frames.
        QByteArray bytes = TestWav::toneWav(2, kNttRate, TestWav::Sample::Int16, 3.0);
        // Overwrites the data chunk's size at offset 40 of the 44-byte header with the row's
        // value, little-endian as WAV requires.
        qToLittleEndian(declared, bytes.data() + 40);
        const QString wav = fixture.env().writeFile("src/unfinished.wav", bytes);
        fixture.queue(wav);
        fixture.startRun();
        const QString messages = fixture.runToEnd();
        QVERIFY2(statusOf(fixture.window(), 0) == QueueRow::Status::Green, qPrintable(messages));
        QCOMPARE(readAll(wav), bytes);
        // A single job, so one line; trimmed drops the trailing newline before the split on tabs.
        const QList<QByteArray> received = readAll(fixture.encoderLog() + ".input").trimmed().split('\t');
        // NTT logs frames and SoundVQ seconds, so 132300 / 44100 = 3.0 in both cases.
        const double seconds = soundVq ? received.value(3).toDouble() : received.value(3).toDouble() / kNttRate;
        // Within 0.01 s, which is 441 frames, of the full 3 s.
        QVERIFY2(qAbs(seconds - 3.0) < 0.01, qPrintable(QString::number(seconds)));
        QCOMPARE(filesIn(fixture.env().path("src")), (QStringList{"unfinished.vqf", "unfinished.wav"}));
    }

    // A tmpfs /tmp, or a temporary folder on another disk: the encoder's
    // input cannot be a reflink or an in-kernel copy there, so it is copied
    // by hand: a WAV as it is for NTT, and one without a usable size for both.
    void aTemporaryFolderOnAnotherFileSystem_data()
    {
        // These rows supply the soundVq column fetched below.
        EngineFixture::addEncoderRows();
    }

    void aTemporaryFolderOnAnotherFileSystem()
    {
        QFETCH(bool, soundVq);
        EngineFixture fixture(soundVq ? EngineFixture::Encoder::SoundVq : EngineFixture::Encoder::Ntt);
        // When no folder on another file system can be had, the test is skipped with the reason
        // OtherFileSystem gives.
        const OtherFileSystem elsewhere(fixture.env().root());
        if (!elsewhere.isValid())
            QSKIP(qPrintable(elsewhere.reason()));
        // The run's temporary files now go to that other file system.
        fixture.context().tempFolder = elsewhere.path();
        QByteArray unfinished = TestWav::toneWav(2, kNttRate, TestWav::Sample::Int16, kSeconds);
        // A declared size of 0 makes this the WAV without a usable size.
        qToLittleEndian(quint32(0), unfinished.data() + 40);
        // A whole WAV, an unfinished WAV and a 44100 Hz MP3, one for each case named in the
        // comment above.
        const QStringList sources{fixture.makeWav("src/whole.wav"), fixture.env().writeFile("src/unfinished.wav", unfinished),
            mp3From(fixture, "src/song.mp3", 2, kNttRate)};
        const QMap<QString, QByteArray> before = EngineFixture::contentsOf(sources);
        for (const QString& source : sources)
            fixture.queue(source);
        fixture.startRun();
        const QString messages = fixture.runToEnd();

        for (int row = 0; row < sources.size(); ++row)
            QVERIFY2(statusOf(fixture.window(), row) == QueueRow::Status::Green, qPrintable(messages));
        QCOMPARE(EngineFixture::contentsOf(sources), before);
        QCOMPARE(filesIn(fixture.env().path("src")), (QStringList{"song.mp3", "song.vqf", "unfinished.vqf",
            "unfinished.wav", "whole.vqf", "whole.wav"}));
        // Nothing may be left behind in the other file system's folder.
        QCOMPARE(filesIn(elsewhere.path()), QStringList());
    }

    void namesBeyondWindows1252_data()
    {
        QTest::addColumn<bool>("soundVq");
        QTest::addColumn<QString>("relative");
        for (const bool soundVq : {false, true}) {
            const char* encoder = soundVq ? "SoundVQ" : "NTT";
            // Six names per encoder, twelve rows in all.
            QTest::addRow("%s, Japanese", encoder) << soundVq << QString::fromUtf8("src/日本語 テスト.wav");
            QTest::addRow("%s, Greek MP3", encoder) << soundVq << QString::fromUtf8("src/Ελληνικά.mp3");
            QTest::addRow("%s, emoji folder and name", encoder) << soundVq << QString::fromUtf8("src/🎵/🎵 song.wav");
            QTest::addRow("%s, quotes and a colon", encoder) << soundVq << QString("src/say \"hi\": take.wav");
            // 250 bytes: no room left for the hidden temporary name beside it.
            QTest::addRow("%s, a 250-byte name", encoder) << soundVq << "src/" + QString(246, 'n') + ".wav";
            // The same 250-byte length as an MP3 source.
            QTest::addRow("%s, a 250-byte MP3", encoder) << soundVq << "src/" + QString(246, 'n') + ".mp3";
        }
    }

    // The VQF lands beside its source under its real name, and no alias or
    // temporary file is left anywhere.
    void namesBeyondWindows1252()
    {
        QFETCH(bool, soundVq);
        QFETCH(QString, relative);
        EngineFixture fixture(soundVq ? EngineFixture::Encoder::SoundVq : EngineFixture::Encoder::Ntt);
        // MP3 rows are made with lame as stereo at 44100 Hz; the other rows are WAVs from makeWav.
        const QString source = relative.endsWith(".mp3") ? mp3From(fixture, relative, 2, kNttRate)
                                                         : fixture.makeWav(relative);
        const QByteArray sourceBytes = readAll(source);
        fixture.queue(source);
        fixture.startRun();
        const QString messages = fixture.runToEnd();

        QVERIFY2(statusOf(fixture.window(), 0) == QueueRow::Status::Green, qPrintable(messages));
        // The VQF must exist under the source's own name and begin with "TWIN".
        QVERIFY(readAll(vqfOf(source)).startsWith("TWIN"));
        QCOMPARE(readAll(source), sourceBytes);
        // The source's own folder, which for the emoji row is "src/🎵", not src.
        const QString folder = QFileInfo(source).absolutePath();
        QStringList expected{QFileInfo(source).fileName(), QFileInfo(vqfOf(source)).fileName()};
        expected.sort();
        QCOMPARE(filesIn(folder), expected);
        QCOMPARE(filesIn(fixture.env().path("tmp")), QStringList());
    }

    // Cancelled while the encoder reads a converted file under an alias: the
    // user's WAV was never renamed or stripped, and nothing temporary stays.
    void cancelWithConvertedInputAndAliases()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        // At 48000 Hz this source has to be converted before the NTT encoder can take it.
        const QString source = fixture.env().writeFile(QString::fromUtf8("src/日本語.wav"),
            TestWav::toneWav(2, 48000, TestWav::Sample::Int16, kSeconds));
        const QByteArray sourceBytes = readAll(source);
        fixture.queue(source);
        // Set before startRun so the encoder of this run picks it up; the checks below rely on the
        // encoder still running when cancel is called.
        EngineFixture::setEncoderMode("hang");
        fixture.startRun();
        QVERIFY(fixture.waitForEncoder());
        QCOMPARE(readAll(source), sourceBytes);
        // The input and the output under names a Windows program can open,
        // in a hidden folder of the entry's own.
        const QStringList jobFolders = QDir(fixture.env().path("src")).entryList({".tolvane-*"}, QDir::Dirs | QDir::Hidden);
        QCOMPARE(jobFolders.size(), 1);
        QCOMPARE(filesIn(fixture.env().path("src")), (QStringList{jobFolders.first(), QString::fromUtf8("日本語.wav")}));

        // Cancels while the encoder is still busy with its input.
        fixture.window().batchDriver().cancel();
        const QString messages = fixture.runToEnd();
        QVERIFY(messages.contains("Cancelling encoding of '" + source + "'"));
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Red);
        QCOMPARE(readAll(source), sourceBytes);
        // The job folder is gone and only the untouched source remains.
        QCOMPARE(filesIn(fixture.env().path("src")), QStringList{QString::fromUtf8("日本語.wav")});
        QCOMPARE(filesIn(fixture.env().path("tmp")), QStringList());
    }

    void tagsBeyondWindows1252_data()
    {
        QTest::addColumn<bool>("soundVq");
        QTest::newRow("NTT") << false;
        QTest::newRow("SoundVQ") << true;
    }

    // Said once per file, however many tags lost characters; "?" in the VQF.
    void tagsBeyondWindows1252()
    {
        QFETCH(bool, soundVq);
        EngineFixture fixture(soundVq ? EngineFixture::Encoder::SoundVq : EngineFixture::Encoder::Ntt);
        const QString lossy = fixture.makeWav("src/lossy.wav");
        const QString plain = fixture.makeWav("src/plain.wav");
        fixture.queue(lossy);
        fixture.queue(plain);
        QueueModel& rows = fixture.window().lvwFiles()->rows();
        // Ω, ☃ and Σ have no Windows-1252 form; é does.
        rows.setValue(0, QueueRow::Field::Title, QString::fromUtf8("Ωmega ☃ café"));
        rows.setValue(0, QueueRow::Field::Comment, QString::fromUtf8("Σ note"));
        // The second entry's title stays within Windows-1252, so it must produce no message.
        rows.setValue(1, QueueRow::Field::Title, QString::fromUtf8("Café"));
        fixture.startRun();
        const QString messages = fixture.runToEnd();

        const QString lost = "File '" + lossy + "': some characters of the tags could not be stored";
        QCOMPARE(messages.count(lost), 1);
        // Counting the bare phrase over all messages shows the plain entry added none.
        QCOMPARE(messages.count("some characters of the tags could not be stored"), 1);
        const QJsonObject tags = EngineFixture::probeTags(vqfOf(lossy));
        // Only the prefix is checked, so the stored form of the final é is left open.
        QVERIFY2(tags["title"].toString().startsWith("?mega ? caf"), qPrintable(tags["title"].toString()));
        QCOMPARE(tags["comment"].toString(), QString("? note"));
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Green);
    }
};

QTEST_MAIN(EncoderInputTest)
#include "tst_encoder_input.moc"
