// tolvane-twinvq as its callers run it: a real process on real WAV files of
// every layout, its output read back by ffprobe and FFmpeg's decoder, its
// failures one line each with nothing left behind.
#include "TestFiles.h"
#include "TestWav.h"
#include "TwinVqModes.h"
#include "VqfProbe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program under test and its tables file, both taken from macros; failuresLeaveNothing reads
// kTables to build a damaged copy, and tablesBesideTheProgram copies both beside each other in a
// temporary folder.
const QString kProgram = QStringLiteral(TWINVQ_PROGRAM);
const QString kTables = QStringLiteral(TWINVQ_TABLES_FILE);

// Outcome of one run. The defaults (normalExit false, exitCode -1, no lines) are what run returns
// when the process does not finish in time, so every success check on such a result fails.
struct Ended {
    bool normalExit = false;
    int exitCode = -1;
    QStringList out;
    QStringList err;
};

// Splits on '\n' and drops empty pieces, so a trailing newline adds no empty line: "progress
// 0\n\nprogress 5\n" gives two lines. A '\r' would stay in the line.
QStringList linesOf(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).split('\n', Qt::SkipEmptyParts);
}

// The program's own tables: no file chosen through the environment.
QProcessEnvironment plainEnvironment()
{
    // The rest of the environment is passed through unchanged; only the tables override is
    // removed, and the failure cases insert it again when they need it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TOLVANE_TWINVQ_TABLES"));
    return environment;
}

// Starts the program, waits up to 300000 ms (five minutes), then collects the exit state and both
// streams, which QProcess keeps buffered until they are read after the end.
Ended run(const QStringList& arguments, const QProcessEnvironment& environment = plainEnvironment(),
    const QString& program = kProgram)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Ended ended;
    // On timeout the process is killed and waited for again, so it has ended before the QProcess
    // goes out of scope, and the default Ended is returned.
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        return ended;
    }
    ended.normalExit = process.exitStatus() == QProcess::NormalExit;
    ended.exitCode = process.exitCode();
    ended.out = linesOf(process.readAllStandardOutput());
    ended.err = linesOf(process.readAllStandardError());
    return ended;
}

bool ffmpeg(const QStringList& arguments)
{
    QProcess process;
    // -nostdin keeps ffmpeg off the terminal, -v error silences everything but errors, and -y lets
    // it overwrite an existing output path. True only for a normal exit with code 0 within two
    // minutes.
    process.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Sample frames of a WAV file, as ffprobe counts them.
qint64 wavFrames(const QString& path)
{
    // duration_ts is the stream length in its time base, which for PCM WAV is one tick per sample
    // frame. The value is printed bare, without key or section, so the trimmed output parses as
    // one number.
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
        {"-v", "error", "-show_entries", "stream=duration_ts", "-of", "default=noprint_wrappers=1:nokey=1", path});
    // A timeout gives -1; output that does not parse gives 0 through toLongLong. Either fails the
    // later check that the count is above zero.
    if (!process.waitForFinished(60000))
        return -1;
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed().toLongLong();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only if the file opened and every byte was written; WriteOnly truncates an existing
    // file. An empty array writes 0 of 0 bytes and so succeeds, leaving an empty file, which the
    // "empty" failure case relies on.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray le32(quint32 value)
{
    // Four bytes, least significant first: 18 becomes 12 00 00 00.
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A well-formed WAV turned into one that the recorders and tools of the
// field also leave behind.
QByteArray mangled(QByteArray wav, const QByteArray& how)
{
    // The search starts at offset 12, past the "RIFF", size and "WAVE" fields; the chunk's size
    // field is the 4 bytes right after the "data" id, at data + 4.
    const qsizetype data = wav.indexOf("data", 12);
    // Any other value of how, including the empty one, returns the input unchanged.
    if (how == "size 0")
        wav.replace(data + 4, 4, le32(0));
    else if (how == "size max")
        wav.replace(data + 4, 4, le32(0xFFFFFFFF));
    else if (how == "list after") {
        // The LIST chunk's size 18 counts "INFO" and "ISFT" (8 bytes), the subchunk size (4) and
        // "Tests!" (6). Both sizes are even, so no pad byte is needed.
        wav += "LIST" + le32(18) + "INFOISFT" + le32(6) + "Tests!";
        // The RIFF size counts everything after its own id and size field, hence the total minus
        // 8, and has to grow with the appended chunk.
        wav.replace(4, 4, le32(quint32(wav.size() - 8)));
    }
    return wav;
}

// Lines "progress N" only, from 0 to 100, each a new percentage.
bool wellFormedProgress(const QStringList& out)
{
    // The pattern is compiled once for all calls. It allows one to three digits, so a line such as
    // "progress 1000" or "progress -1" fails at once.
    static const QRegularExpression line(QStringLiteral("^progress (\\d{1,3})$"));
    int last = -1;
    for (const QString& text : out) {
        const QRegularExpressionMatch match = line.match(text);
        // Each value must be strictly above the one before: "progress 0", "progress 0" fails on
        // the repeat. Since the last value must also be 100, no value above 100 can pass.
        if (!match.hasMatch() || match.captured(1).toInt() <= last)
            return false;
        last = match.captured(1).toInt();
    }
    // Empty output fails, and so does output that does not begin at 0 or end at 100.
    return !out.isEmpty() && out.first() == "progress 0" && last == 100;
}

QString describe(const Ended& ended)
{
    // Builds failure messages that show everything the program said, with the lines of each stream
    // joined by " | ".
    return QStringLiteral("exit %1, stdout [%2], stderr [%3]")
        .arg(ended.exitCode)
        .arg(ended.out.join(" | "), ended.err.join(" | "));
}

int rateOf(int kbpsPerChannel)
{
    // The sample rate expected for a per-channel bit rate when no rate is asked for: 40 or more
    // gives 44100, 20 to 39 gives 22050, exactly 16 gives 16000, and anything else gives 11025.
    // For example, 24 gives 22050, and both 10 and 8 give 11025.
    return kbpsPerChannel >= 40 ? 44100 : kbpsPerChannel >= 20 ? 22050 : kbpsPerChannel == 16 ? 16000 : 11025;
}

}

// QtTest runs each private slot in order, once per data row when a _data slot exists. initTestCase
// runs first and fills shared_, which every later test reads from.
class TwinVqProgramTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // shared_ must exist before any file can be written into it; without it every later test
        // would fail on a missing tone.wav.
        QVERIFY(shared_.isValid());
        // A second and a half of a stereo tone at CD rate, the input most
        // cases share.
        QVERIFY(writeFile(shared_.filePath("tone.wav"), TestWav::pcm16(2, 44100, TestWav::tone(2, 44100, 1.5))));
    }

    void inputsOfEveryLayout_data()
    {
        // ffmpeg's lavfi sine source gives mono at 44100 Hz, so rows whose ffmpeg options set no
        // -ac or -ar feed the program mono or 44100 Hz input, as "mono to stereo" does.
        QTest::addColumn<QByteArray>("wav");            // the input, or empty: ffmpeg makes it
        QTest::addColumn<QStringList>("ffmpegOptions"); // after the tone source
        QTest::addColumn<QByteArray>("mangle");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("totalKbps");

        const QStringList none;
        const QByteArray tone16 = TestWav::pcm16(2, 44100, TestWav::tone(2, 44100, 1.5));
        QTest::newRow("16-bit, 44-byte header") << tone16 << none << QByteArray() << none << 2 << 44100 << 96;
        // Left to its defaults, ffmpeg writes a LIST chunk into the WAV; the test checks that this
        // row's input really contains one.
        QTest::newRow("ffmpeg's, with a LIST chunk") << QByteArray() << QStringList{"-ac", "2"} << QByteArray() << none
                                                     << 2 << 44100 << 96;
        // +bitexact and -map_metadata -1 strip that metadata, so this row feeds a plainer ffmpeg
        // file, encoded at 64 kbit/s stereo, that is 32 per channel, giving 22050 Hz.
        QTest::newRow("ffmpeg's, bit-exact")
            << QByteArray() << QStringList{"-ac", "2", "-fflags", "+bitexact", "-map_metadata", "-1"} << QByteArray()
            << QStringList{"--bitrate", "64"} << 2 << 22050 << 64;
        QTest::newRow("8-bit mono at 22050 Hz")
            << QByteArray() << QStringList{"-ar", "22050", "-c:a", "pcm_u8"} << QByteArray()
            << QStringList{"--channels", "1", "--bitrate", "24"} << 1 << 22050 << 24;
        QTest::newRow("24-bit") << QByteArray() << QStringList{"-ac", "2", "-c:a", "pcm_s24le"} << QByteArray()
                                << QStringList{"--bitrate", "80"} << 2 << 44100 << 80;
        QTest::newRow("32-bit integer") << QByteArray() << QStringList{"-c:a", "pcm_s32le"} << QByteArray()
                                        << QStringList{"--channels", "1", "--bitrate", "16"} << 1 << 16000 << 16;
        // Float32 at 32 kbit/s stereo is 16 per channel, the one per-channel rate that selects
        // 16000 Hz.
        QTest::newRow("32-bit float") << TestWav::toneWav(2, 44100, TestWav::Sample::Float32, 1.5) << none
                                      << QByteArray() << QStringList{"--bitrate", "32"} << 2 << 16000 << 32;
        // 10 kbit/s mono selects the 11025 Hz mode, so 32000 Hz input is resampled down to that
        // rate.
        QTest::newRow("64-bit float at 32000 Hz")
            << QByteArray() << QStringList{"-ar", "32000", "-c:a", "pcm_f64le"} << QByteArray()
            << QStringList{"--channels", "1", "--bitrate", "10"} << 1 << 11025 << 10;
        QTest::newRow("extensible 16-bit") << TestWav::toneWav(2, 44100, TestWav::Sample::Int16, 1.5, true) << none
                                           << QByteArray() << none << 2 << 44100 << 96;
        QTest::newRow("6 channels to stereo") << QByteArray() << QStringList{"-ac", "6"} << QByteArray() << none << 2
                                              << 44100 << 96;
        QTest::newRow("6 channels to mono") << QByteArray() << QStringList{"-ac", "6"} << QByteArray()
                                            << QStringList{"--channels", "1", "--bitrate", "48"} << 1 << 44100 << 48;
        QTest::newRow("mono to stereo") << QByteArray() << none << QByteArray() << none << 2 << 44100 << 96;
        QTest::newRow("48 kHz") << QByteArray() << QStringList{"-ac", "2", "-ar", "48000"} << QByteArray() << none << 2
                                << 44100 << 96;
        // 8 kbit/s alone would select 11025 Hz; the explicit --sample-rate 8000 is what picks the
        // 8 kHz mode.
        QTest::newRow("to the 8 kHz mode")
            << tone16 << none << QByteArray()
            << QStringList{"--channels", "1", "--bitrate", "8", "--sample-rate", "8000"} << 1 << 8000 << 8;
        // The three mangled rows start from the same 44-byte-header tone as the first row and
        // expect the same result, so only the damaged header differs.
        QTest::newRow("data size 0") << tone16 << none << QByteArray("size 0") << none << 2 << 44100 << 96;
        QTest::newRow("data size 0xFFFFFFFF") << tone16 << none << QByteArray("size max") << none << 2 << 44100 << 96;
        QTest::newRow("LIST chunk after the data") << tone16 << none << QByteArray("list after") << none << 2 << 44100
                                                   << 96;
        QTest::newRow("high quality") << tone16 << none << QByteArray() << QStringList{"--quality", "high"} << 2
                                      << 44100 << 96;
    }

    // Each row builds or writes its input, records its length and rate, applies the mangling,
    // encodes, and checks the output through the probe and a full decode.
    void inputsOfEveryLayout()
    {
        QFETCH(QByteArray, wav);
        QFETCH(QStringList, ffmpegOptions);
        QFETCH(QByteArray, mangle);
        QFETCH(QStringList, options);
        QFETCH(int, channels);
        QFETCH(int, sampleRate);
        QFETCH(int, totalKbps);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString input = dir.filePath("input.wav");
        // An empty wav column means ffmpeg builds a 1.5 s 440 Hz sine with the row's options; the
        // bytes are read back so that the header can be inspected and mangled below.
        if (wav.isEmpty()) {
            QVERIFY(ffmpeg(QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=1.5"} + ffmpegOptions + QStringList{input}));
            wav = readAll(input);
        } else {
            QVERIFY(writeFile(input, wav));
        }
        if (QTest::currentDataTag() == QByteArrayLiteral("ffmpeg's, with a LIST chunk"))
            QVERIFY(wav.contains("LIST"));
        // Frames are counted before mangling, since a data size of 0 or 0xFFFFFFFF would change
        // what ffprobe reports.
        const qint64 sourceFrames = wavFrames(input);
        // Offset 24 is the sample rate field when the fmt chunk comes first: 12 bytes of RIFF
        // header, 4 of chunk id, 4 of chunk size, then 2 each for format and channels.
        const int sourceRate = qFromLittleEndian<quint32>(wav.constData() + 24);
        QVERIFY(sourceFrames > 0);
        QVERIFY(writeFile(input, mangled(wav, mangle)));
        // Snapshot of the input as the program receives it, compared after the run to show that
        // the program left the input untouched.
        const QByteArray before = readAll(input);

        const QString output = dir.filePath("output.vqf");
        const Ended ended = run(options + QStringList{input, output});
        // Success means a normal exit with code 0 and nothing at all on stderr.
        QVERIFY2(ended.normalExit && ended.exitCode == 0 && ended.err.isEmpty(), qPrintable(describe(ended)));
        QVERIFY2(wellFormedProgress(ended.out), qPrintable(ended.out.join(" | ")));
        QCOMPARE(readAll(input), before);

        const auto probe = VqfProbe::read(output);
        QVERIFY(probe);
        QCOMPARE(probe->codec, "twinvq");
        QCOMPARE(probe->channels, channels);
        QCOMPARE(probe->sampleRate, sampleRate);
        QCOMPARE(probe->bitRate, qint64(totalKbps) * 1000);
        // The source's length at the mode's rate, within one frame, and
        // within the decoder's two frames of delay more in the stream.
        const qint64 expected = qRound64(double(sourceFrames) * sampleRate / sourceRate);
        // The frame size depends on the per-channel bit rate, so 96 kbit/s in stereo looks up 48.
        const int frame = twinVqFrameSamples(sampleRate, totalKbps / channels);
        const auto streamFrames = qRound64(probe->seconds * sampleRate);
        // With expected 66150, the stream's length may lie between 66149 and 66150 plus three
        // frames.
        QVERIFY2(streamFrames >= expected - 1 && streamFrames <= expected + 3 * frame,
            qPrintable(QStringLiteral("%1 samples in the stream for %2").arg(streamFrames).arg(expected)));
        const auto decoded = VqfProbe::decode(output, channels);
        QVERIFY(decoded);
        QVERIFY2(decoded->complaints.isEmpty(), qPrintable(decoded->complaints.join('\n')));
        // The decoded audio is held tighter than the stream length: at most one frame beyond the
        // expected count.
        QVERIFY2(decoded->frames >= expected - 1 && decoded->frames <= expected + frame,
            qPrintable(QStringLiteral("%1 samples decoded for %2").arg(decoded->frames).arg(expected)));
    }

    // Eight per-channel rates times two channel counts, plus one 8000 Hz row for each, make 18
    // rows. Stereo totals run 96 down to 16 kbit/s, the same list the error message for an unknown
    // stereo bit rate gives.
    void everyOfferedBitrate_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("totalKbps");
        for (int channels : {1, 2}) {
            for (int perChannel : {48, 40, 32, 24, 20, 16, 10, 8}) {
                const int total = perChannel * channels;
                // Row names read like "96 kbit/s x2"; the expected rate comes from rateOf, because
                // these rows ask for no sample rate.
                QTest::addRow("%d kbit/s x%d", total, channels)
                    << QStringList{"--channels", QString::number(channels), "--bitrate", QString::number(total)}
                    << channels << rateOf(perChannel) << total;
            }
            // 8 kbit/s per channel with 8000 Hz asked for explicitly; without it the same bit rate
            // lands on 11025 Hz.
            QTest::addRow("8000 Hz x%d", channels) << QStringList{"--channels", QString::number(channels), "--bitrate",
                QString::number(8 * channels), "--sample-rate", "8000"} << channels << 8000 << 8 * channels;
        }
    }

    void everyOfferedBitrate()
    {
        QFETCH(QStringList, options);
        QFETCH(int, channels);
        QFETCH(int, sampleRate);
        QFETCH(int, totalKbps);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString output = dir.filePath("out.vqf");
        // Every row encodes the shared 1.5 s stereo tone, so mono rows also cover downmixing.
        const Ended ended = run(options + QStringList{shared_.filePath("tone.wav"), output});
        QVERIFY2(ended.normalExit && ended.exitCode == 0 && ended.err.isEmpty(), qPrintable(describe(ended)));
        const auto probe = VqfProbe::read(output);
        QVERIFY(probe);
        QCOMPARE(probe->channels, channels);
        QCOMPARE(probe->sampleRate, sampleRate);
        QCOMPARE(probe->bitRate, qint64(totalKbps) * 1000);
        const auto decoded = VqfProbe::decode(output, channels);
        QVERIFY(decoded);
        QVERIFY2(decoded->complaints.isEmpty(), qPrintable(decoded->complaints.join('\n')));
        // At least 1.5 s of frames minus one: at 16000 Hz that is 23999 frames.
        QVERIFY(decoded->frames >= qint64(1.5 * sampleRate) - 1);
    }

    void tagsReadBack_data()
    {
        QTest::addColumn<QStringList>("options");
        // Flat key, value pairs as the probe names them; --artist comes back as "author".
        QTest::addColumn<QStringList>("expected"); // key, value, key, value...
        QTest::newRow("all four") << QStringList{"--title", "Title", "--artist", "Artist", "--copyright", "(c) Brellis",
            "--comment", "Made here"}
                                  << QStringList{"author", "Artist", "comment", "Made here", "copyright", "(c) Brellis",
                                         "title", "Title"};
        // The "--comment=value" form is covered here alongside the separate-argument form.
        QTest::newRow("quotes and letters")
            << QStringList{"--title", "He said \"hi\", she said 'bye'", "--artist", "Zoë Åström", "--comment=日本語"}
            << QStringList{"author", "Zoë Åström", "comment", "日本語", "title", "He said \"hi\", she said 'bye'"};
        // Tags given as empty strings must not appear in the file at all, so only "author" is
        // expected.
        QTest::newRow("empty ones left out") << QStringList{"--title", "", "--artist", "Someone", "--comment", ""}
                                             << QStringList{"author", "Someone"};
    }

    void tagsReadBack()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString output = dir.filePath("tagged.vqf");
        const Ended ended = run(options + QStringList{shared_.filePath("tone.wav"), output});
        QVERIFY2(ended.normalExit && ended.exitCode == 0, qPrintable(describe(ended)));
        const auto probe = VqfProbe::read(output);
        QVERIFY(probe);
        // A "size" entry in the probe's tags is dropped so that only tags set from the options are
        // compared; removing it does nothing when it is absent.
        QMap<QString, QString> tags = probe->tags;
        tags.remove("size");
        QMap<QString, QString> wanted;
        // Pairs are read two at a time, and an odd last element would be ignored. QMap orders by
        // key, so the order of pairs in the row does not matter.
        for (qsizetype i = 0; i + 1 < expected.size(); i += 2)
            wanted.insert(expected[i], expected[i + 1]);
        QCOMPARE(tags, wanted);
    }

    void failuresLeaveNothing_data()
    {
        QTest::addColumn<QByteArray>("setUp");
        QTest::addColumn<QStringList>("options");
        // The placeholders are replaced before the comparison, so each message must match the
        // program's single stderr line exactly.
        QTest::addColumn<QString>("message"); // %in, %out and %tables stand for the paths

        const QStringList none;
        QTest::newRow("not a WAV") << QByteArray("text") << none << "'%in' is not a WAV file";
        QTest::newRow("empty") << QByteArray("empty") << none << "'%in' is not a WAV file";
        QTest::newRow("header cut short") << QByteArray("cut") << none
                                          << "Cannot encode '%in': its format chunk is too short";
        QTest::newRow("compressed") << QByteArray("adpcm") << none
                                    << "Cannot encode '%in': it holds compressed audio (format 2), not PCM";
        QTest::newRow("missing") << QByteArray("missing") << none << "Cannot read '%in': No such file or directory";
        QTest::newRow("a folder") << QByteArray("folder") << none << "Cannot read '%in': Is a directory";
        QTest::newRow("unreadable") << QByteArray("unreadable") << none << "Cannot read '%in': Permission denied";
        // Rows with an empty setUp match no branch in the test, so they keep the valid copied tone
        // and fail only on their options.
        QTest::newRow("no such stereo bitrate")
            << QByteArray() << QStringList{"--bitrate", "97"}
            << "Cannot encode '%in': TwinVQ has no mode of 97 kbit/s in stereo (stereo: 96 80 64 48 40 32 20 16 kbit/s)";
        QTest::newRow("no such mono bitrate")
            << QByteArray() << QStringList{"--channels", "1", "--bitrate", "96"}
            << "Cannot encode '%in': TwinVQ has no mode of 96 kbit/s in mono (mono: 48 40 32 24 20 16 10 8 kbit/s)";
        QTest::newRow("no such rate") << QByteArray() << QStringList{"--bitrate", "32", "--sample-rate", "8000"}
                                      << "Cannot encode '%in': TwinVQ has no mode of 32 kbit/s in stereo at 8000 Hz "
                                         "(stereo: 96 80 64 48 40 32 20 16 kbit/s)";
        QTest::newRow("output in a missing folder") << QByteArray("no folder") << none
                                                    << "Cannot write '%out': No such file or directory";
        QTest::newRow("output a folder") << QByteArray("output folder") << none << "Cannot write '%out': Is a directory";
        QTest::newRow("output a symbolic link") << QByteArray("link") << none
                                                << "Cannot write '%out': it is a symbolic link";
        QTest::newRow("output the input") << QByteArray("same") << none << "Cannot write '%out': it is the input file";
        QTest::newRow("output a hard link to the input") << QByteArray("hard link") << none
                                                         << "Cannot write '%out': it is the input file";
        // Writing to /dev/full fails with ENOSPC, which tests a write error after the output has
        // been opened.
        QTest::newRow("disk full") << QByteArray("full") << none << "Cannot write '/dev/full': No space left on device";
        QTest::newRow("tables missing") << QByteArray("no tables") << none
                                        << "Cannot read '%tables': No such file or directory";
        QTest::newRow("tables damaged") << QByteArray("bad tables") << none
                                        << "'%tables' is damaged (checksum mismatch)";
    }

    // Each row starts from a copy of the shared tone, breaks one thing, runs the program, and
    // checks for exit 1, one exact error line, and no change to the folder, the input or the link
    // target.
    void failuresLeaveNothing()
    {
        QFETCH(QByteArray, setUp);
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        // Permissions do not stop root, so the unreadable row could not fail as expected.
        if (setUp == "unreadable" && geteuid() == 0)
            QSKIP("root reads any file");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString input = dir.filePath("in.wav");
        QString output = dir.filePath("out.vqf");
        const QString tables = dir.filePath("tables.bin");
        QProcessEnvironment environment = plainEnvironment();
        QVERIFY(QFile::copy(shared_.filePath("tone.wav"), input));
        if (setUp == "text")
            QVERIFY(writeFile(input, "Just some words, no sound at all.\n"));
        else if (setUp == "empty")
            QVERIFY(writeFile(input, {}));
        else if (setUp == "cut")
            QVERIFY(writeFile(input, readAll(input).left(30)));
        else if (setUp == "adpcm")
            QVERIFY(ffmpeg({"-f", "lavfi", "-i", "sine=duration=0.5", "-c:a", "adpcm_ms", input}));
        else if (setUp == "missing")
            QVERIFY(QFile::remove(input));
        else if (setUp == "folder")
            QVERIFY(QFile::remove(input) && QDir().mkdir(input));
        else if (setUp == "unreadable")
            QVERIFY(QFile::setPermissions(input, {}));
        else if (setUp == "no folder")
            output = dir.filePath("missing/out.vqf");
        else if (setUp == "output folder")
            QVERIFY(QDir().mkdir(output));
        else if (setUp == "link")
            QVERIFY(writeFile(dir.filePath("target.vqf"), "target") && QFile::link(dir.filePath("target.vqf"), output));
        else if (setUp == "same")
            output = input;
        else if (setUp == "hard link")
            QVERIFY(::link(QFile::encodeName(input).constData(), QFile::encodeName(output).constData()) == 0);
        else if (setUp == "full")
            output = QStringLiteral("/dev/full");
        else if (setUp == "no tables")
            environment.insert("TOLVANE_TWINVQ_TABLES", tables);
        else if (setUp == "bad tables") {
            // Flips the lowest bit of the middle byte of a real tables file: for 1000 bytes, byte
            // 500. The file keeps its size but must fail its checksum.
            QByteArray bytes = readAll(kTables);
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
            QVERIFY(writeFile(tables, bytes));
            environment.insert("TOLVANE_TWINVQ_TABLES", tables);
        }
        // The listing is taken after setup, so the failing run must leave exactly these entries;
        // System widens it to special files so that leftovers of any kind show up.
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        const QByteArray inputBefore = readAll(input);
        // Snapshot of the symbolic link's target, so the link row proves that the linked file was
        // not written through.
        const QByteArray targetBefore = readAll(dir.filePath("target.vqf"));

        const Ended ended = run(options + QStringList{input, output}, environment);
        // Exit code 1 marks a failure while encoding, apart from 2 for a wrong command line.
        QVERIFY2(ended.normalExit && ended.exitCode == 1, qPrintable(describe(ended)));
        QCOMPARE(ended.err, QStringList{QString(message).replace("%in", input).replace("%out", output).replace("%tables", tables)});
        // stdout may carry progress lines from before the failure, but nothing else.
        for (const QString& line : ended.out)
            QVERIFY2(line.startsWith("progress "), qPrintable(line));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), filesBefore);
        QCOMPARE(readAll(input), inputBefore);
        QCOMPARE(readAll(dir.filePath("target.vqf")), targetBefore);
        // These outputs existed before the run, as the hard-linked input and a folder, and must
        // still exist afterwards.
        if (setUp == "hard link" || setUp == "output folder")
            QVERIFY(QFileInfo(output).exists());
        // /dev/full must still be a character device, not removed or replaced by a regular file.
        if (setUp == "full") {
            struct stat status {};
            QVERIFY(::stat("/dev/full", &status) == 0 && S_ISCHR(status.st_mode));
        }
    }

    // Each row must fail before any file is touched; "value missing" puts the option after the
    // file names, so options are also parsed there.
    void wrongCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("problem");
        QTest::newRow("nothing") << QStringList() << "an input and an output file are needed";
        QTest::newRow("one file") << QStringList{"in.wav"} << "an input and an output file are needed";
        QTest::newRow("three files") << QStringList{"a.wav", "b.vqf", "c.vqf"} << "an input and an output file are needed";
        QTest::newRow("unknown option") << QStringList{"--speed", "2", "in.wav", "out.vqf"} << "unknown option --speed";
        QTest::newRow("bitrate not a number") << QStringList{"--bitrate", "fast", "in.wav", "out.vqf"}
                                              << "--bitrate takes a positive whole number, not 'fast'";
        QTest::newRow("three channels") << QStringList{"--channels=3", "in.wav", "out.vqf"} << "--channels is 1 or 2";
        QTest::newRow("unknown quality") << QStringList{"--quality", "best", "in.wav", "out.vqf"}
                                         << "--quality is normal or high";
        QTest::newRow("value missing") << QStringList{"in.wav", "out.vqf", "--title"} << "the option --title needs a value";
    }

    // Runs with the empty temporary folder as working directory, so relative names such as out.vqf
    // would land there, and the last check proves that nothing was created. Unlike run, it keeps
    // the inherited environment.
    void wrongCommandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(kProgram, arguments);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 2);
        const QStringList err = linesOf(process.readAllStandardError());
        // Exactly two lines: the problem prefixed with the program's name, then the usage line.
        QCOMPARE(err.size(), 2);
        QCOMPARE(err[0], "tolvane-twinvq: " + problem);
        QVERIFY(err[1].startsWith("Usage: tolvane-twinvq [--bitrate K]"));
        QVERIFY(process.readAllStandardOutput().isEmpty());
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void helpIsAManualPage()
    {
        // --help needs no files and must succeed with the whole page on stdout.
        const Ended ended = run({"--help"});
        QVERIFY2(ended.normalExit && ended.exitCode == 0 && ended.err.isEmpty(), qPrintable(describe(ended)));
        const QString text = ended.out.join('\n');
        // Each fragment is checked on its own, so a failure names the part that is absent.
        for (const char* part : {"NAME", "SYNOPSIS", "OPTIONS", "EXIT STATUS", "--bitrate K", "--channels 1|2",
                 "--sample-rate HZ", "--quality normal|high", "--title T", "--artist A", "--copyright C", "--comment M",
                 "INPUT OUTPUT.vqf", "progress N", "TOLVANE_TWINVQ_TABLES"})
            QVERIFY2(text.contains(QLatin1String(part)), part);
    }

    // The tables are looked for beside the program itself, wherever it was
    // started from and through whatever link.
    void tablesBesideTheProgram()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkdir(dir.filePath("programs")) && QDir().mkdir(dir.filePath("elsewhere")));
        const QString program = dir.filePath("programs/tolvane-twinvq");
        // The copy sits alone in programs/, so it finds no tables beside it.
        QVERIFY(QFile::copy(kProgram, program));
        const QString output = dir.filePath("out.vqf");
        const Ended without = run({shared_.filePath("tone.wav"), output}, plainEnvironment(), program);
        QCOMPARE(without.exitCode, 1);
        // The error names programs/twinvq-tables.bin, which shows the tables are looked up beside
        // the copy and not beside the original program.
        QCOMPARE(without.err, QStringList{"Cannot read '" + dir.filePath("programs/twinvq-tables.bin")
                                  + "': No such file or directory"});
        QVERIFY(!QFile::exists(output));

        // With the tables in place, the copy is started through a symbolic link from another
        // folder, so the lookup has to follow the link back to programs/.
        QVERIFY(QFile::copy(kTables, dir.filePath("programs/twinvq-tables.bin")));
        QVERIFY(QFile::link(program, dir.filePath("elsewhere/tolvane-twinvq")));
        const Ended linked = run({shared_.filePath("tone.wav"), output}, plainEnvironment(),
            dir.filePath("elsewhere/tolvane-twinvq"));
        QVERIFY2(linked.exitCode == 0, qPrintable(describe(linked)));
        QVERIFY(VqfProbe::read(output));
    }

    // A signal stops the encoding and takes its partial output away; a
    // reader that goes away stops it the same way.
    void signalsRemoveThePartialOutput_data()
    {
        // On Linux these are 15, 2, 1 and 13.
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGPIPE") << SIGPIPE;
    }

    void signalsRemoveThePartialOutput()
    {
        QFETCH(int, signalNumber);
        // noise.wav is made on first use and kept in shared_, so the four rows share one
        // ten-minute file.
        const QString input = shared_.filePath("noise.wav");
        // Ten minutes of noise at a rate that needs resampling: far more
        // than the program gets through before the signal.
        if (!QFile::exists(input))
            QVERIFY(ffmpeg({"-f", "lavfi", "-i", "anoisesrc=duration=600:sample_rate=48000:amplitude=0.5", input}));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString output = dir.filePath("partial.vqf");
        QProcess process;
        process.setProcessEnvironment(plainEnvironment());
        // A reader that takes the first line and goes away.
        QProcess head;
        // For SIGPIPE, stdout is piped into head, which exits after one line; the program's next
        // write to the closed pipe raises the signal. Both processes are set up before the program
        // starts.
        if (signalNumber == SIGPIPE) {
            process.setStandardOutputProcess(&head);
            head.start(QStringLiteral("head"), {"-n", "1"});
        }
        process.start(kProgram, {input, output});
        QVERIFY(process.waitForStarted());
        if (signalNumber == SIGPIPE) {
            // head's ending after printing "progress 0" shows that the program got that far before
            // its reader went away.
            QVERIFY(head.waitForFinished(30000));
            QCOMPARE(head.readAllStandardOutput(), QByteArray("progress 0\n"));
        } else {
            // Waits for a whole first line, up to 30 s for each chunk of data that arrives.
            while (!process.canReadLine())
                QVERIFY(process.waitForReadyRead(30000));
            QCOMPARE(process.readLine(), QByteArray("progress 0\n"));
            // The output must already exist at the first progress line, so its absence at the end
            // shows it was removed rather than never made.
            QVERIFY(QFile::exists(output));
            // The signal goes straight to the program's pid, bypassing QProcess, which sends only
            // SIGTERM and SIGKILL.
            QVERIFY(::kill(pid_t(process.processId()), signalNumber) == 0);
        }
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // A normal exit with 128 plus the signal number means the program caught the signal and
        // ended itself: SIGTERM gives 143, SIGINT 130, SIGHUP 129 and SIGPIPE 141.
        QCOMPARE(process.exitCode(), 128 + signalNumber);
        QVERIFY(process.readAllStandardError().isEmpty());
        // An empty folder means the partial output is gone and nothing else was left.
        QVERIFY(QDir(dir.path()).isEmpty());
    }

private:
    // Lives as long as the test object, so tone.wav and noise.wav last across all the tests and
    // are deleted at the end.
    QTemporaryDir shared_;
};

// Builds main with a QCoreApplication only; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TwinVqProgramTest)
#include "tst_twinvq_program.moc"
