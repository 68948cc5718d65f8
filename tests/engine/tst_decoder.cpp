/*
 * Tests Mp3Decoder on MP3s that lame makes from a synthetic two-pitch tone. Use follows one order:
 * open creates the target and returns 0 when it accepts the source, start begins decoding, done
 * signals the end, and close releases the decoder for the next file. The tests check that the WAV
 * header describes exactly the samples after it, that the samples match what mpg123 decodes when
 * mpg123 is installed, the spacing of progress reports, stopping, closing, reuse and destruction
 * during a decode, that a refused open leaves no file behind, and finally a whole run through the
 * main window that must leave the user's files untouched.
 */
#include "EngineFixture.h"
#include "TestFiles.h"
#include "TestWav.h"

#include "platform/Mp3Decoder.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "shell/MainWindow.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <numbers>

#include <sys/stat.h>

namespace {
// RIFF header 12 bytes, fmt chunk 24, data chunk id and size 8: 44 in all.
constexpr int kHeaderBytes = 44;

// A stereo 44.1 kHz tone, a different pitch on each side.
QByteArray toneWav(double seconds)
{
    return TestWav::pcm16(2, 44100, TestWav::tone(2, 44100, seconds));
}

// An open failure is ignored; the path comes back either way, so the call can sit inside an
// expression.
QString write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// The tone encoded by lame with the given options.
QString makeMp3(const QString& mp3, double seconds, const QStringList& lameOptions)
{
    // The source WAV sits beside the MP3 and is removed afterwards; an empty result means lame
    // made no file, for example after the 120-second wait ran out.
    const QString source = write(mp3 + ".source.wav", toneWav(seconds));
    QProcess lame;
    lame.start("lame", QStringList{"--quiet"} + lameOptions + QStringList{source, mp3});
    lame.waitForFinished(120000);
    QFile::remove(source);
    return QFile::exists(mp3) ? mp3 : QString();
}

// Fields of the 44-byte canonical header, with the ids kept as raw bytes.
struct WavFormat {
    QByteArray riff, wave, fmt, data;
    quint32 riffSize, fmtSize, byteRate, dataSize;
    quint16 format, channels, blockAlign, bits;
    quint32 rate;
};

WavFormat headerOf(const QByteArray& bytes)
{
    const auto* at = reinterpret_cast<const uchar*>(bytes.constData());
    const auto u32 = [at](int offset) { return qFromLittleEndian<quint32>(at + offset); };
    const auto u16 = [at](int offset) { return qFromLittleEndian<quint16>(at + offset); };
    // Offsets: ids at 0, 8, 12 and 36; RIFF size 4, fmt size 16, format 20, channels 22, rate 24,
    // byte rate 28, block align 32, bits 34, data size 40. The values follow the struct's
    // declaration order, so rate, declared last, takes u32(24) last.
    return {bytes.mid(0, 4), bytes.mid(8, 4), bytes.mid(12, 4), bytes.mid(36, 4), u32(4), u32(16), u32(28), u32(40), u16(20),
        u16(22), u16(32), u16(34), u32(24)};
}

// The header must describe exactly the samples that follow it.
void verifyCanonicalHeader(const QByteArray& wav, int channels, int rate)
{
    // Checked first so headerOf never reads past the end of a short file.
    QVERIFY(wav.size() >= kHeaderBytes);
    const WavFormat header = headerOf(wav);
    QCOMPARE(header.riff, QByteArray("RIFF"));
    QCOMPARE(header.wave, QByteArray("WAVE"));
    QCOMPARE(header.fmt, QByteArray("fmt "));
    QCOMPARE(header.data, QByteArray("data"));
    QCOMPARE(header.fmtSize, 16u);
    QCOMPARE(header.format, quint16(1));
    QCOMPARE(header.channels, quint16(channels));
    QCOMPARE(header.rate, quint32(rate));
    QCOMPARE(header.bits, quint16(16));
    // For stereo at 44100 Hz this is a block of 4 bytes and 176400 bytes per second.
    QCOMPARE(header.blockAlign, quint16(channels * 2));
    QCOMPARE(header.byteRate, quint32(rate * channels * 2));
    QCOMPARE(header.dataSize, quint32(wav.size() - kHeaderBytes));
    // The RIFF size leaves out its own 4-byte id and 4-byte size field.
    QCOMPARE(header.riffSize, quint32(wav.size() - 8));
    // The data holds only whole frames.
    QCOMPARE(header.dataSize % header.blockAlign, 0u);
}

// What mpg123 itself decodes from the file: the samples of its WAV output.
QByteArray referenceSamples(const QString& mp3, const QString& folder)
{
    const QString wav = folder + "/reference.wav";
    QProcess mpg123;
    mpg123.start("mpg123", {"-q", "-w", wav, mp3});
    mpg123.waitForFinished(60000);
    const QByteArray bytes = readAll(wav);
    QFile::remove(wav);
    const qsizetype data = bytes.indexOf("data");
    // The first "data" bytes are taken as the chunk id; the samples start after that id and its
    // 4-byte size.
    return data < 0 ? QByteArray() : bytes.mid(data + 8);
}

bool decodeAndWait(Mp3Decoder& decoder, const QString& mp3, const QString& wav)
{
    // A nonzero open means refused; the spy is attached before start, so the done signal cannot be
    // missed.
    if (decoder.open(mp3, wav) != 0)
        return false;
    QSignalSpy done(&decoder, &Mp3Decoder::done);
    return decoder.start() && done.wait(30000);
}
}

class DecoderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("lame").isEmpty())
            QSKIP("lame is needed to make the MP3 files");
    }

    void decodesToCanonicalWav_data()
    {
        QTest::addColumn<QStringList>("lameOptions");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");

        QTest::newRow("stereo 44.1 kHz 128 kbps") << QStringList{"-b", "128"} << 2 << 44100;
        // Joint stereo and VBR still decode to two channels at the resampled rate.
        QTest::newRow("joint stereo 32 kHz VBR") << QStringList{"--resample", "32", "-V", "4"} << 2 << 32000;
        QTest::newRow("mono 22.05 kHz") << QStringList{"--resample", "22.05", "-m", "m", "-b", "32"} << 1 << 22050;
        QTest::newRow("mono 44.1 kHz") << QStringList{"-m", "m", "-b", "64"} << 1 << 44100;
    }

    void decodesToCanonicalWav()
    {
        QFETCH(QStringList, lameOptions);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QTemporaryDir folder;
        const QString mp3 = makeMp3(folder.filePath("tone.mp3"), 3, lameOptions);
        QVERIFY(!mp3.isEmpty());
        const QString wav = folder.filePath("tone.wav");
        Mp3Decoder decoder;

        QCOMPARE(decoder.open(mp3, wav), 0);
        QVERIFY(QFile::exists(wav));
        QVERIFY(decoder.frameCount() > 0);
        QSignalSpy done(&decoder, &Mp3Decoder::done);
        QVERIFY(decoder.start());
        QVERIFY(done.wait(30000));
        QCOMPARE(decoder.runningStatus(), qint16(0));
        decoder.close();

        const QByteArray bytes = readAll(wav);
        verifyCanonicalHeader(bytes, channels, rate);
        // Three seconds at 44100 Hz is 132300 frames; the tolerance is two MP3 frames of 1152
        // samples, 2304, to allow for the padding the encoder adds.
        const qint64 expectedFrames = 3LL * rate;
        const qint64 frames = (bytes.size() - kHeaderBytes) / (channels * 2);
        QVERIFY2(std::abs(frames - expectedFrames) < 2 * 1152, qPrintable(QString::number(frames)));
        if (!QStandardPaths::findExecutable("mpg123").isEmpty())
            QVERIFY(bytes.mid(kHeaderBytes) == referenceSamples(mp3, folder.path()));
        QCOMPARE(done.count(), 1);
    }

    // The status window's bar has the frame count as maximum and moves
    // about every hundredth of it.
    void progressAboutEveryStep()
    {
        QTemporaryDir folder;
        const QString mp3 = makeMp3(folder.filePath("tone.mp3"), 20, {"-b", "128"});
        Mp3Decoder decoder;
        QCOMPARE(decoder.open(mp3, folder.filePath("tone.wav")), 0);
        const qint32 frames = decoder.frameCount();
        // 20 × 44100 / 1152 is 765 in integer arithmetic, and the decoder may count up to 3 more
        // or fewer.
        QVERIFY2(std::abs(frames - 20 * 44100 / 1152) <= 3, qPrintable(QString::number(frames)));
        // With about 765 frames the step is 7.65, so roughly 100 reports are expected; the bounds
        // allow 90 to 101.
        decoder.setStep(frames / 100.0);
        QList<qint32> reported;
        connect(&decoder, &Mp3Decoder::progress, this, [&reported](qint32 frame) { reported.append(frame); });
        QSignalSpy done(&decoder, &Mp3Decoder::done);

        QVERIFY(decoder.start());
        QVERIFY(done.wait(30000));

        QVERIFY2(reported.size() >= 90 && reported.size() <= 101, qPrintable(QString::number(reported.size())));
        for (qsizetype i = 1; i < reported.size(); ++i)
            QVERIFY(reported[i] > reported[i - 1]);
        for (qsizetype i = 1; i < reported.size(); ++i)
            QVERIFY2(reported[i] - reported[i - 1] <= 2 * frames / 100 + 1, qPrintable(QString::number(reported[i])));
        QVERIFY(reported.last() <= frames);
        // The last report lands within one step of the end.
        QVERIFY(reported.last() >= frames - frames / 100 - 1);
    }

    void stopAndCloseMidway()
    {
        QTemporaryDir folder;
        const QString mp3 = makeMp3(folder.filePath("long.mp3"), 60, {"-b", "128"});
        const QString wav = folder.filePath("long.wav");
        Mp3Decoder decoder;
        QSignalSpy done(&decoder, &Mp3Decoder::done);
        QCOMPARE(decoder.open(mp3, wav), 0);
        QVERIFY(decoder.start());
        // A second start while one is running is refused.
        QVERIFY(!decoder.start());

        decoder.stop();
        // The status reads 0 right after stop, yet done is still expected once.
        QCOMPARE(decoder.runningStatus(), qint16(0));
        QVERIFY(done.wait(5000));
        decoder.close();
        QVERIFY(!decoder.start());
        // After close, start is refused and the frame count reads 0 until the next open.
        QCOMPARE(decoder.frameCount(), 0);

        const QByteArray bytes = readAll(wav);
        verifyCanonicalHeader(bytes, 2, 44100);
        // Shorter than a full 60-second decode, 60 × 44100 × 4 bytes of samples, yet with a header
        // true to the partial data.
        QVERIFY(bytes.size() < kHeaderBytes + 60LL * 44100 * 4);
        // Waits so a late signal or write would show: done must have come once, and the file must
        // be unchanged.
        QTest::qWait(50);
        QCOMPARE(done.count(), 1);
        QCOMPARE(readAll(wav), bytes);
        QVERIFY(QFile::remove(wav));

        // The same decoder serves the next entry of the run.
        const QString next = folder.filePath("next.wav");
        // The decoder that was stopped and closed opens and decodes a new file.
        QVERIFY(decodeAndWait(decoder, makeMp3(folder.filePath("short.mp3"), 1, {"-b", "128"}), next));
        verifyCanonicalHeader(readAll(next), 2, 44100);
    }

    void droppedWhileDecoding()
    {
        QTemporaryDir folder;
        const QString mp3 = makeMp3(folder.filePath("long.mp3"), 30, {"-b", "128"});
        int delivered = 0;
        {
            Mp3Decoder decoder;
            connect(&decoder, &Mp3Decoder::progress, this, [&delivered] { ++delivered; });
            connect(&decoder, &Mp3Decoder::done, this, [&delivered] { ++delivered; });
            QCOMPARE(decoder.open(mp3, folder.filePath("long.wav")), 0);
            QVERIFY(decoder.start());
        }
        QTest::qWait(50);
        QCOMPARE(delivered, 0);
        verifyCanonicalHeader(readAll(folder.filePath("long.wav")), 2, 44100);
    }

    void refusedOpenCreatesNothing_data()
    {
        QTest::addColumn<bool>("realMp3");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("target");

        // A null QByteArray writes no file at all, while QByteArray("") is non-null and writes an
        // empty file.
        QTest::newRow("missing source") << false << QByteArray() << "out.wav";
        QTest::newRow("empty file") << false << QByteArray("") << "out.wav";
        QTest::newRow("text") << false << QByteArray("this is not an MP3 file\n").repeated(200) << "out.wav";
        QTest::newRow("a WAV file") << false << toneWav(0.5) << "out.wav";
        QTest::newRow("target folder missing") << true << QByteArray() << "missing/out.wav";
    }

    void refusedOpenCreatesNothing()
    {
        QFETCH(bool, realMp3);
        QFETCH(QByteArray, source);
        QFETCH(QString, target);
        QTemporaryDir folder;
        const QString path = folder.filePath("in.mp3");
        if (realMp3)
            QVERIFY(!makeMp3(path, 1, {"-b", "128"}).isEmpty());
        else if (!source.isNull())
            write(path, source);
        // Listed before the open so the comparison shows that no file, not even a partial target,
        // was created.
        const QStringList before = QDir(folder.path()).entryList(QDir::Files);
        Mp3Decoder decoder;

        QVERIFY(decoder.open(path, folder.filePath(target)) != 0);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), before);
        QVERIFY(!QFile::exists(folder.filePath(target)));
        QCOMPARE(decoder.frameCount(), 0);
        QVERIFY(!decoder.start());
        QCOMPARE(decoder.runningStatus(), qint16(0));
    }

    // Opening a pipe for reading would wait for a writer, a device would
    // never end: neither is opened.
    void specialFilesAreRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("link to a pipe") << "link to a pipe";
        QTest::newRow("link to a device") << "link to a device";
    }

    void specialFilesAreRefusedAtOnce()
    {
        QFETCH(QString, kind);
        QTemporaryDir folder;
        const QString pipe = folder.filePath("pipe");
        // The kinds use this pipe renamed as the source, or a symbolic link to the pipe or to
        // /dev/zero; open must refuse at once instead of blocking or reading without end.
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
        const QString source = folder.filePath("in.mp3");
        if (kind == "pipe")
            QVERIFY(QFile::rename(pipe, source));
        else
            QVERIFY(QFile::link(kind == "link to a pipe" ? pipe : "/dev/zero", source));
        Mp3Decoder decoder;
        QVERIFY(decoder.open(source, folder.filePath("out.wav")) != 0);
        QVERIFY(!QFile::exists(folder.filePath("out.wav")));
        QVERIFY(!decoder.start());
    }

    void existingTargetIsNeverReplaced()
    {
        QTemporaryDir folder;
        const QString mp3 = makeMp3(folder.filePath("tone.mp3"), 1, {"-b", "128"});
        const QString wav = write(folder.filePath("tone.wav"), "the user's own");
        Mp3Decoder decoder;
        // An existing target makes open refuse, and its bytes stay as they were.
        QVERIFY(decoder.open(mp3, wav) != 0);
        QCOMPARE(readAll(wav), QByteArray("the user's own"));
    }
    void usersFilesBesideTheMp3AreLeftAlone_data()
    {
        QTest::addColumn<QStringList>("standing");
        QTest::newRow("song.wav") << QStringList{"song.wav"};
        QTest::newRow("song.raw and the encoder's readme") << QStringList{"song.raw", "readmetv.txt"};
    }

    // The user's files next to song.mp3, with temporary files beside the
    // sources: the run decodes into a hidden folder of its own, converts,
    // and never touches them.
    void usersFilesBesideTheMp3AreLeftAlone()
    {
        QFETCH(QStringList, standing);
        // A full NTT run over a 160 kbps MP3, with the user's files beside it.
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        const QString mp3 = fixture.makeMp3("music/song.mp3", {"-b", "160"});
        for (const QString& name : standing)
            fixture.env().writeFile("music/" + name, "the user's own " + name.toUtf8());
        fixture.queue(mp3);

        fixture.startRun();
        fixture.runToEnd();

        QCOMPARE(fixture.window().lvwFiles()->rows().row(0).status, QueueRow::Status::Green);
        for (const QString& name : standing)
            QCOMPARE(readAll(fixture.env().path("music/" + name)), "the user's own " + name.toUtf8());
        // Sorted because the listing below is sorted by name; hidden entries are listed too, so a
        // temporary file or folder left behind would fail the comparison.
        QStringList expected = standing + QStringList{"song.mp3", "song.vqf"};
        expected.sort();
        QCOMPARE(QDir(fixture.env().path("music")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), expected);
        // The log shows that the temporary WAV lived in a hidden path inside the music folder.
        QVERIFY(fixture.logText().contains("Deleting temp WAV file ('" + fixture.env().path("music/.tolvane-")));
        QCOMPARE(fixture.env().dialogs().unexpectedCount(), 0);
    }
};

QTEST_MAIN(DecoderTest)
#include "tst_decoder.moc"
