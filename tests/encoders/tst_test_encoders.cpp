/*
 * Runs the built test encoder programs ("ntt" and "svq") as child processes and checks their exit
 * codes, the files they leave and what they log. Each test builds a Job, and start() has prepare()
 * write its input and script into a fresh temporary folder. prepare() also sets the variables that
 * pick the encoder's mode, step delay and log file. start() then launches the program with "@dir"
 * replaced by the folder path. Results are checked by parsing the VQF header with vqfDataBytes, by
 * comparing entries() with jobFiles(), and, where ffprobe is installed, by probing the output.
 */
#include "TestWav.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

namespace {

// Stands for the job's temporary folder in arguments and scripts.
const QString kDirMarker = QStringLiteral("@dir");

QString encoderPath(const QString& encoder)
{
    // TEST_ENCODER_DIR is a string literal macro joined to this literal at compile time, so "ntt"
    // gives the folder plus "/test_ntt_encoder".
    return QStringLiteral(TEST_ENCODER_DIR "/test_%1_encoder").arg(encoder);
}

QByteArray pcmSamples(int channels, int frames)
{
    // Uses two bytes per 16-bit sample, so 2 channels by 1000 frames gives 4000 bytes, every one
    // 0x11.
    return QByteArray(frames * channels * 2, '\x11');
}

QByteArray rawFile(int channels, int frames)
{
    // Puts 44 zero bytes in front of the samples. The "header not zeroed" row puts a real WAV
    // header there instead and expects the ntt encoder to refuse it.
    return QByteArray(44, '\0') + pcmSamples(channels, frames);
}

QByteArray wavFile(int channels, int sampleRate, int frames)
{
    return TestWav::pcm16(channels, sampleRate, pcmSamples(channels, frames));
}

QStringList nttArgs(const QString& channelFlag, const QString& kbps, const QString& title = "Night Drive")
{
    // The arguments come in a fixed order. badJobFailsWithoutOutput drops, swaps or renames items
    // of this list and expects a refusal.
    return {"-c", channelFlag, "-b", kbps, "-T", title, "-C", "made by tst", "-f", "44", "-n", "32",
            "@dir/song.raw", "@dir/song.vqf"};
}

QByteArray svqScript(const QByteArray& mode, const QByteArray& channels)
{
    const QList<QByteArray> lines{"[begin]",
                                  "input  = @dir/song.wav",
                                  "folder = same",
                                  "output = @dir/song.vqf",
                                  "Title = \"Night Drive\"",
                                  "author = \"The Testers\"",
                                  "copyright = \"2024 Tolvane\"",
                                  "comment = \"made by tst\"",
                                  "mode = " + mode,
                                  "channel = " + channels,
                                  "quality = High",
                                  "[end]",
                                  ""};
    // Joins the lines with CRLF and adds one more CRLF. Because the list ends in an empty string,
    // the script ends "[end]" CRLF CRLF, and the "no final empty line" row removes the last pair
    // with chopped(2).
    return lines.join("\r\n") + "\r\n";
}

QByteArray goodScript()
{
    // Uses 48 kbps per channel on two channels, 96 kbps in all, which is what
    // kOneSecondStereoDataBytes assumes.
    return svqScript("44KHz-48Kbps", "2");
}

QByteArray replaced(QByteArray bytes, const QByteArray& before, const QByteArray& after)
{
    // Takes the bytes by value, so the caller's array stays as it was while every occurrence is
    // replaced.
    return bytes.replace(before, after);
}

// What a test hands an encoder; "@dir" in args and script stands for the job's folder.
struct Job {
    QString encoder;
    QStringList args;
    QString inputName;
    QByteArray input;
    QByteArray script;
};

// The log sits in the job's folder too, but entries() leaves it out so a test
// sees exactly what the job and the encoder put there.
const QString kLogName = QStringLiteral("encoder.log");

QStringList expandedArgs(const Job& job, const QTemporaryDir& dir)
{
    // Copies the list and replaces "@dir" inside each string, not only whole items, so
    // "@dir/song.raw" becomes the folder path plus "/song.raw".
    return QStringList(job.args).replaceInStrings(kDirMarker, dir.path());
}

QByteArray expandedScript(const Job& job, const QTemporaryDir& dir)
{
    return replaced(job.script, kDirMarker.toUtf8(), dir.path().toUtf8());
}

QStringList entries(const QTemporaryDir& dir)
{
    QStringList names = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    // startsWith also drops the log's ".input" and ".script" companions, which sit beside it in
    // the folder.
    names.removeIf([](const QString& name) { return name.startsWith(kLogName); });
    return names;
}

QStringList jobFiles(const Job& job)
{
    // Lists what the folder holds before the encoder runs. Rows that must leave nothing behind
    // compare this with entries().
    QStringList files{job.inputName};
    if (!job.script.isEmpty())
        files << "job.txt";
    files.sort();
    return files;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed open writes nothing and reports nothing.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Writes the job's files and returns the environment the encoder should run with.
QProcessEnvironment prepare(const Job& job, const QTemporaryDir& dir, const QString& mode, int stepMs)
{
    writeFile(dir.filePath(job.inputName), job.input);
    if (!job.script.isEmpty())
        writeFile(dir.filePath("job.txt"), expandedScript(job, dir));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without DISPLAY the encoder gets no display from the test runner; windowTitleShowsProgress
    // gives it one through xvfb-run instead.
    env.remove("DISPLAY");
    env.insert("TOLVANE_TEST_ENCODER_MODE", mode);
    // The step delay paces the encoder. The cancelled rows use 200 so the run is still going after
    // the 700 ms wait in misbehavesOnRequest.
    env.insert("TOLVANE_TEST_ENCODER_STEP_MS", QString::number(stepMs));
    env.insert("TOLVANE_TEST_ENCODER_LOG", dir.filePath(kLogName));
    return env;
}

void start(QProcess& process, const Job& job, const QTemporaryDir& dir, const QString& mode, int stepMs)
{
    process.setProcessEnvironment(prepare(job, dir, mode, stepMs));
    // Does not wait; each caller decides how long to call waitForFinished for.
    process.start(encoderPath(job.encoder), expandedArgs(job, dir));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, for which vqfDataBytes returns -1 and the
    // Empty case sees size 0.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject ffprobe(const QString& file)
{
    QProcess process;
    process.start("ffprobe", {"-v", "error", "-show_format", "-show_streams", "-of", "json", file});
    // Waits at most 10 s. If the output is not JSON, object() is empty and every lookup on it
    // yields an empty value.
    process.waitForFinished(10000);
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

Job nttJob(const QStringList& args, const QString& inputName = "song.raw", const QByteArray& input = rawFile(2, 1000))
{
    // An ntt job has no script, so prepare writes no job.txt and jobFiles lists the input alone.
    return {"ntt", args, inputName, input, {}};
}

Job svqJob(const QByteArray& script, const QByteArray& input = wavFile(2, 44100, 1000),
           const QStringList& args = {"@dir/job.txt", "-delete", "-nobeep"})
{
    // The input is always named song.wav, matching the "input = @dir/song.wav" line of svqScript.
    return {"svq", args, "song.wav", input, script};
}

// Size of the file an undisturbed run of the job writes.
qint64 completeOutputSize(const Job& job)
{
    // Runs the job again in a folder of its own with mode "ok" and step 1, so the size it measures
    // does not depend on the run under test. If the run times out, the size read may be partial or
    // 0.
    const QTemporaryDir dir;
    QProcess process;
    start(process, job, dir, "ok", 1);
    process.waitForFinished(10000);
    return QFileInfo(dir.filePath("song.vqf")).size();
}

// Bytes after the "DATA" marker, or -1 when the file has no VQF header in front of them.
qint64 vqfDataBytes(const QByteArray& file)
{
    // At least 16 bytes are needed so that the length field after the 12-byte magic string exists.
    if (!file.startsWith("TWIN") || file.size() < 16)
        return -1;
    // QDataStream reads big-endian by default, which matches how vqfHeaderBytes writes the length.
    QDataStream stream(file.mid(12, 4));
    quint32 chunkBytes = 0;
    stream >> chunkBytes;
    // For example, chunkBytes 30 puts "DATA" at bytes 46 to 49 and the stream from byte 50. A
    // shorter file makes mid() return less than "DATA", so the result is -1.
    const qint64 dataStart = 16 + qint64(chunkBytes) + 4;
    return file.mid(dataStart - 4, 4) == "DATA" ? file.size() - dataStart : -1;
}

// One second of stereo at 96 kbps: 12000 bytes of stream when whole.
constexpr qint64 kOneSecondStereoDataBytes = 96 * 1000 / 8;

QList<std::pair<const char*, Job>> oneSecondStereoJobs(const QString& title = "Night Drive")
{
    // Both jobs hold one second of 44.1 kHz stereo at 96 kbps in all: "-c 1 -b 96" for ntt and the
    // 48 kbps per channel mode for svq. A whole stream is therefore kOneSecondStereoDataBytes. The
    // title is passed through so that a "mode:" title reaches both encoders.
    return {
        {"ntt", nttJob(nttArgs("1", "96", title), "song.raw", rawFile(2, 44100))},
        {"svq", svqJob(replaced(goodScript(), "Night Drive", title.toUtf8()), wavFile(2, 44100, 44100))},
    };
}

// User and system time of the children this process has waited for.
std::chrono::milliseconds childrenCpuTime()
{
    rusage usage{};
    // RUSAGE_CHILDREN counts only children already waited for, so a run's time shows in the
    // difference once waitForFinished has reaped it.
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& time) {
        // The microseconds are divided by 1000, so parts below a millisecond are truncated.
        return std::chrono::milliseconds(time.tv_sec * 1000 + time.tv_usec / 1000);
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// How misbehavesOnRequest expects a run to end.
enum class Outcome { FailsWithoutOutput, HangsWithoutOutput, CrashesWithPartialOutput, CancelledWithPartialOutput };

// What exitsWithFaultyOutputOnRequest expects to find in song.vqf.
enum class Output { Whole, Third, NotVqf, Empty };

} // namespace

// Registering these types lets them serve as QTest data columns through QVariant.
Q_DECLARE_METATYPE(Job)
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Output)

class TestEncodersTest : public QObject {
    Q_OBJECT

private slots:
    void goodJobWritesTaggedVqf_data();
    void goodJobWritesTaggedVqf();
    void badJobFailsWithoutOutput_data();
    void badJobFailsWithoutOutput();
    void misbehavesOnRequest_data();
    void misbehavesOnRequest();
    void exitsWithFaultyOutputOnRequest_data();
    void exitsWithFaultyOutputOnRequest();
    void burnsCpuWhileTheOutputGrows_data();
    void burnsCpuWhileTheOutputGrows();
    void windowTitleShowsProgress();
};

void TestEncodersTest::goodJobWritesTaggedVqf_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<QVariantMap>("tags");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("kbps");

    const QVariantMap nttTags{{"title", "Night Drive"}, {"comment", "made by tst"}};
    const QVariantMap svqTags{
        {"title", "Night Drive"}, {"author", "The Testers"}, {"copyright", "2024 Tolvane"}, {"comment", "made by tst"}};

    // Every input lasts one second.
    QTest::newRow("ntt mono 40") << nttJob(nttArgs("0", "40"), "song.raw", rawFile(1, 44100)) << nttTags << 1 << 44100
                                 << 40;
    QTest::newRow("ntt stereo 96, UTF-8 title")
        << nttJob(nttArgs("1", "96", "Café – ü"), "song.raw", rawFile(2, 44100))
        << QVariantMap{{"title", "Café – ü"}, {"comment", "made by tst"}} << 2 << 44100 << 96;
    QTest::newRow("svq mono 11 kHz") << svqJob(svqScript("11KHz-8Kbps", "1"), wavFile(1, 11025, 11025)) << svqTags
                                     << 1 << 11025 << 8;
    // The input is 44.1 kHz, but the mode asks for 16 kHz at 16 kbps per channel, so ffprobe must
    // report 16000 Hz and 32 kbps for the two channels.
    QTest::newRow("svq stereo 16 kHz") << svqJob(svqScript("16KHz-16Kbps", "2"), wavFile(2, 44100, 44100)) << svqTags
                                       << 2 << 16000 << 32;
    QTest::newRow("svq stereo 44 kHz") << svqJob(goodScript(), wavFile(2, 44100, 44100)) << svqTags << 2 << 44100
                                       << 96;
    // The script's bytes are Windows-1252; the file on disk has the same name.
    QTest::newRow("svq Windows-1252 input name")
        << Job{"svq", {"@dir/job.txt", "-delete", "-nobeep"}, QString::fromUtf8("café.wav"), wavFile(2, 44100, 44100),
               replaced(goodScript(), "song.wav", "caf\xe9.wav")}
        << svqTags << 2 << 44100 << 96;
}

void TestEncodersTest::goodJobWritesTaggedVqf()
{
    QFETCH(Job, job);
    QFETCH(QVariantMap, tags);
    QFETCH(int, channels);
    QFETCH(int, sampleRate);
    QFETCH(int, kbps);

    const QTemporaryDir dir;
    QProcess process;
    start(process, job, dir, "ok", 1);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    const QString output = dir.filePath("song.vqf");
    QVERIFY(readFile(output).startsWith("TWIN97012000"));
    // Constant bit rate: one second of stream is the bit rate's worth of bytes.
    QCOMPARE(vqfDataBytes(readFile(output)), kbps * 1000 / 8);
    const QString logged = QString::fromUtf8(readFile(dir.filePath(kLogName)));
    // The log holds the program path and each expanded argument, separated by tabs, on a single
    // line ending in a newline.
    QCOMPARE(logged, (QStringList{encoderPath(job.encoder)} + expandedArgs(job, dir)).join('\t') + '\n');
    // What the encoder says it received: one second of the job's channels.
    const QStringList received = QString::fromUtf8(readFile(dir.filePath(kLogName + ".input"))).trimmed().split('\t');
    // The first field of the ".input" file is always the output path. For ntt it is followed by
    // the input path, channels and rate; for svq by channels and, in the fourth field, seconds.
    QCOMPARE(received.value(0), output);
    if (job.encoder == "ntt") {
        // On success the ntt encoder also leaves readmetv.txt in the folder.
        QVERIFY(entries(dir).contains("readmetv.txt"));
        QCOMPARE(received.value(1), dir.filePath(job.inputName));
        QCOMPARE(received.value(2).toInt(), channels);
        QCOMPARE(received.value(3).toInt(), 44100);
    } else {
        QCOMPARE(readFile(dir.filePath(kLogName + ".script")), expandedScript(job, dir));
        QCOMPARE(received.value(1).toInt(), channels);
        QCOMPARE(received.value(3).toDouble(), 1.0);
    }

    // The checks above count even without ffprobe; only the probe part is skipped.
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())
        QSKIP("ffprobe is not installed");
    const QJsonObject probe = ffprobe(output);
    const QJsonObject format = probe["format"].toObject();
    const QJsonObject stream = probe["streams"].toArray().first().toObject();
    QCOMPARE(format["format_name"].toString(), "vqf");
    QCOMPARE(format["tags"].toObject().toVariantMap(), tags);
    QCOMPARE(stream["channels"].toInt(), channels);
    QCOMPARE(stream["sample_rate"].toString().toInt(), sampleRate);
    QCOMPARE(stream["bit_rate"].toString().toInt(), kbps * 1000);
    // The probed duration may differ from the one second of input by less than 0.03 s.
    QVERIFY2(qAbs(format["duration"].toString().toDouble() - 1.0) < 0.03, qPrintable(format["duration"].toString()));
}

void TestEncodersTest::badJobFailsWithoutOutput_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<int>("exitCode");

    QStringList mp3Output = nttArgs("1", "96");
    mp3Output.last() = "@dir/song.mp3";
    QStringList swapped = nttArgs("1", "96");
    // Swapping items 0 and 2 exchanges "-c" and "-b", so each flag gets the other's value.
    swapped.swapItemsAt(0, 2);
    // mid(1) drops the leading "-c", which shifts every later item by one.
    QTest::newRow("ntt: argument missing") << nttJob(nttArgs("1", "96").mid(1)) << 2;
    QTest::newRow("ntt: options out of order") << nttJob(swapped) << 2;
    // In these rows, exit code 2 marks wrong arguments or a wrong script, and 3 marks an unusable
    // input file.
    QTest::newRow("ntt: unknown bitrate") << nttJob(nttArgs("1", "64")) << 2;
    QTest::newRow("ntt: mono at 96") << nttJob(nttArgs("0", "96")) << 2;
    QTest::newRow("ntt: output not .vqf") << nttJob(mp3Output) << 2;
    QTest::newRow("ntt: input not .raw") << nttJob(nttArgs("1", "96").replaceInStrings(".raw", ".pcm"), "song.pcm")
                                         << 3;
    QTest::newRow("ntt: header not zeroed") << nttJob(nttArgs("1", "96"), "song.raw", wavFile(2, 44100, 1000)) << 3;
    QTest::newRow("ntt: partial sample frame")
        << nttJob(nttArgs("1", "96"), "song.raw", rawFile(2, 1000) + "\x01\x02") << 3;
    // The file is written as other.raw while the arguments still name song.raw.
    QTest::newRow("ntt: input missing") << nttJob(nttArgs("1", "96"), "other.raw") << 3;
    // A Windows-1252 program would get "?" in place of these characters.
    QTest::newRow("ntt: unknown mode in the title") << nttJob(nttArgs("1", "96", "mode:bogus")) << 2;
    QTest::newRow("ntt: path beyond Windows-1252")
        << nttJob(nttArgs("1", "96").replaceInStrings("song.raw", QString::fromUtf8("日本.raw")), QString::fromUtf8("日本.raw"))
        << 2;

    QTest::newRow("svq: flag missing") << svqJob(goodScript(), wavFile(2, 44100, 1000), {"@dir/job.txt", "-delete"})
                                       << 2;
    QTest::newRow("svq: flags swapped")
        << svqJob(goodScript(), wavFile(2, 44100, 1000), {"@dir/job.txt", "-nobeep", "-delete"}) << 2;
    QTest::newRow("svq: script missing")
        << svqJob(goodScript(), wavFile(2, 44100, 1000), {"@dir/none.txt", "-delete", "-nobeep"}) << 2;
    // Each script differs from goodScript in one detail. svqScript writes two blanks before "=" on
    // the input line, which the "one blank" row reduces to one.
    const QList<std::pair<const char*, QByteArray>> badScripts{
        {"LF line ends", replaced(goodScript(), "\r\n", "\n")},
        {"no final empty line", goodScript().chopped(2)},
        {"one blank before =", replaced(goodScript(), "input  =", "input =")},
        {"folder not same", replaced(goodScript(), "folder = same", "folder = @dir")},
        {"quote in title", replaced(goodScript(), "Night Drive", "Night \"Drive")},
        {"unknown mode", replaced(goodScript(), "44KHz-48Kbps", "44KHz-64Kbps")},
        {"three channels", replaced(goodScript(), "channel = 2", "channel = 3")},
        {"unknown quality", replaced(goodScript(), "High", "Best")},
        {"output not .vqf", replaced(goodScript(), "song.vqf", "song.mp3")},
        {"unknown mode in the title", replaced(goodScript(), "Night Drive", "mode:bogus")},
    };
    for (const auto& [name, script] : badScripts)
        QTest::addRow("svq: %s", name) << svqJob(script) << 2;

    QByteArray floatWav = wavFile(2, 44100, 1000);
    floatWav[20] = 3; // format tag: IEEE float
    // This input has zero bytes where the RIFF header should start.
    QTest::newRow("svq: input not WAV") << svqJob(goodScript(), rawFile(2, 1000)) << 3;
    QTest::newRow("svq: float WAV") << svqJob(goodScript(), floatWav) << 3;
    QTest::newRow("svq: truncated WAV") << svqJob(goodScript(), wavFile(2, 44100, 1000).chopped(100)) << 3;
}

void TestEncodersTest::badJobFailsWithoutOutput()
{
    QFETCH(Job, job);
    QFETCH(int, exitCode);

    const QTemporaryDir dir;
    QProcess process;
    start(process, job, dir, "ok", 1);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    // Every refusal must print something on standard error.
    QVERIFY(!process.readAllStandardError().isEmpty());
    // Apart from the log files, the folder must hold exactly what the job put there, with no
    // output or temporary file left behind.
    QCOMPARE(entries(dir), jobFiles(job));
}

void TestEncodersTest::misbehavesOnRequest_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("stepMs");
    QTest::addColumn<Outcome>("outcome");

    for (const auto& [name, job] : oneSecondStereoJobs()) {
        QTest::addRow("%s fail", name) << job << "fail" << 1 << Outcome::FailsWithoutOutput;
        QTest::addRow("%s hang", name) << job << "hang" << 1 << Outcome::HangsWithoutOutput;
        QTest::addRow("%s crash", name) << job << "crash" << 1 << Outcome::CrashesWithPartialOutput;
        // This row uses mode "ok" with a slow step, so the run is still writing when the test
        // kills it, much as when a user cancels.
        QTest::addRow("%s cancelled", name) << job << "ok" << 200 << Outcome::CancelledWithPartialOutput;
    }
}

void TestEncodersTest::misbehavesOnRequest()
{
    QFETCH(Job, job);
    QFETCH(QString, mode);
    QFETCH(int, stepMs);
    QFETCH(Outcome, outcome);

    const QTemporaryDir dir;
    QProcess process;
    start(process, job, dir, mode, stepMs);
    const bool keepsRunning = outcome == Outcome::HangsWithoutOutput || outcome == Outcome::CancelledWithPartialOutput;
    // For hang and cancelled the 700 ms wait must time out. For fail and crash the process must
    // end within 10 s.
    QCOMPARE(process.waitForFinished(keepsRunning ? 700 : 10000), !keepsRunning);
    if (keepsRunning) {
        // A killed process ends with CrashExit, which is not checked here.
        process.kill();
        QVERIFY(process.waitForFinished(5000));
    } else if (outcome == Outcome::FailsWithoutOutput) {
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
    } else {
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    }

    // Fail and hang must write nothing. Crash and cancel must leave a file with a header that is
    // shorter than a whole run's output.
    if (outcome == Outcome::FailsWithoutOutput || outcome == Outcome::HangsWithoutOutput) {
        QCOMPARE(entries(dir), jobFiles(job));
        return;
    }
    const QByteArray written = readFile(dir.filePath("song.vqf"));
    const qint64 fullSize = completeOutputSize(job);
    QVERIFY(written.startsWith("TWIN97012000"));
    QVERIFY2(written.size() < fullSize, qPrintable(QString("%1 of %2 bytes").arg(written.size()).arg(fullSize)));
}

void TestEncodersTest::exitsWithFaultyOutputOnRequest_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<Output>("output");

    for (const auto& [name, job] : oneSecondStereoJobs()) {
        // exit3 writes the whole file but exits 3; the other modes exit 0 with a faulty file.
        QTest::addRow("%s exit3", name) << job << "exit3" << 3 << Output::Whole;
        QTest::addRow("%s truncated", name) << job << "truncated" << 0 << Output::Third;
        QTest::addRow("%s not-vqf", name) << job << "not-vqf" << 0 << Output::NotVqf;
        QTest::addRow("%s empty", name) << job << "empty" << 0 << Output::Empty;
    }
    // A title picks the behaviour for its file alone, whatever the environment says.
    for (const auto& [name, job] : oneSecondStereoJobs("mode:truncated"))
        QTest::addRow("%s title over the environment", name) << job << "fail" << 0 << Output::Third;
}

void TestEncodersTest::exitsWithFaultyOutputOnRequest()
{
    QFETCH(Job, job);
    QFETCH(QString, mode);
    QFETCH(int, exitCode);
    QFETCH(Output, output);

    const QTemporaryDir dir;
    QProcess process;
    start(process, job, dir, mode, 1);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // In the title rows the environment says "fail", which would exit 1 with no output, so exit 0
    // with a third of the stream shows the title won.
    QCOMPARE(process.exitCode(), exitCode);

    const QString path = dir.filePath("song.vqf");
    QVERIFY(QFileInfo::exists(path));
    const QByteArray written = readFile(path);
    switch (output) {
    case Output::Whole:
        QCOMPARE(vqfDataBytes(written), kOneSecondStereoDataBytes);
        break;
    case Output::Third:
        // One third of 12000 is 4000 bytes of stream.
        QCOMPARE(vqfDataBytes(written), kOneSecondStereoDataBytes / 3);
        break;
    case Output::NotVqf: {
        const qint64 wholeSize = completeOutputSize(job);
        QVERIFY(!written.startsWith("TWIN"));
        // The file must be no more than 10% larger or smaller than a whole VQF, so that its size
        // alone does not give it away.
        QVERIFY2(qAbs(written.size() - wholeSize) <= wholeSize / 10,
                 qPrintable(QString("%1 bytes, a whole VQF has %2").arg(written.size()).arg(wholeSize)));
        if (!QStandardPaths::findExecutable("ffprobe").isEmpty())
            QVERIFY(ffprobe(path)["streams"].toArray().isEmpty());
        break;
    }
    case Output::Empty:
        QCOMPARE(written.size(), 0);
        break;
    }
}

void TestEncodersTest::burnsCpuWhileTheOutputGrows_data()
{
    QTest::addColumn<Job>("job");
    for (const auto& [name, job] : oneSecondStereoJobs())
        QTest::addRow("%s", name) << job;
}

void TestEncodersTest::burnsCpuWhileTheOutputGrows()
{
    QFETCH(Job, job);
    // Well below the default of 1000 ms per second of audio, so the setting shows.
    constexpr std::chrono::milliseconds kBurn{400};

    const QTemporaryDir dir;
    const QString path = dir.filePath("song.vqf");
    // start() takes no extra variables, so BURN_MS is added to prepare's environment and the
    // process is launched here.
    QProcessEnvironment env = prepare(job, dir, "burn", 1);
    env.insert("TOLVANE_TEST_ENCODER_BURN_MS", QString::number(kBurn.count()));
    QProcess process;
    process.setProcessEnvironment(env);
    // Sampled before the start, so the difference holds this encoder and any other child reaped
    // during the loop.
    const std::chrono::milliseconds cpuBefore = childrenCpuTime();
    process.start(encoderPath(job.encoder), expandedArgs(job, dir));

    QSet<qint64> partialSizes;
    // Polls every 10 ms and records each size whose stream is non-empty but not yet whole. Three
    // or more distinct sizes show the file growing while the CPU is being burned.
    while (!process.waitForFinished(10)) {
        const QByteArray written = readFile(path);
        if (vqfDataBytes(written) > 0 && vqfDataBytes(written) < kOneSecondStereoDataBytes)
            partialSizes.insert(written.size());
    }
    const std::chrono::milliseconds cpuUsed = childrenCpuTime() - cpuBefore;

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(vqfDataBytes(readFile(path)), kOneSecondStereoDataBytes);
    // The encoder must use at least the requested 400 ms of CPU and less than 800 ms.
    QVERIFY2(cpuUsed >= kBurn && cpuUsed < 2 * kBurn, qPrintable(QString("%1 ms of CPU").arg(cpuUsed.count())));
    QVERIFY2(partialSizes.size() >= 3, qPrintable(QString("%1 partial sizes seen").arg(partialSizes.size())));
}

void TestEncodersTest::windowTitleShowsProgress()
{
    // Skips unless all three tools are found.
    for (const char* tool : {"xvfb-run", "xwininfo", "xprop"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP("needs xvfb-run, xwininfo and xprop");
    }
    // Mono at 22 kHz and 32 kbps with one second of audio. The 300 ms step keeps the run going
    // when the shell looks at it after one second.
    const Job job = svqJob(svqScript("22KHz-32Kbps", "1"), wavFile(1, 22050, 22050));
    const QTemporaryDir dir;

    // Look at the window a third of the way in; print the encoder's pid to compare with _NET_WM_PID.
    const QString shell = "\"$1\" \"$2\" -delete -nobeep & sleep 1; "
                          "id=$(xwininfo -root -tree | grep 'SoundVQ batch' | awk '{print $1}'); "
                          "xprop -id \"$id\" _NET_WM_PID _NET_WM_NAME WM_NAME; echo \"pid=$!\"; wait";
    QProcess xvfb;
    xvfb.setProcessEnvironment(prepare(job, dir, "ok", 300));
    // The "sh" after the script becomes $0, so the encoder and script paths become $1 and $2. In
    // the script, $! is the pid of the encoder started in the background.
    xvfb.start("xvfb-run", {"-a", "sh", "-c", shell, "sh", encoderPath("svq"), dir.filePath("job.txt")});
    QVERIFY(xvfb.waitForFinished(30000));
    const QString printed = QString::fromUtf8(xvfb.readAllStandardOutput());

    const QRegularExpressionMatch title =
        QRegularExpression(R"re(_NET_WM_NAME\(UTF8_STRING\) = "SoundVQ batch - song\.wav \((\d+)%\)")re").match(printed);
    QVERIFY2(title.hasMatch(), qPrintable(printed));
    // A percentage strictly between 0 and 100 shows the title was read mid-run, and the legacy
    // WM_NAME must carry the same number.
    QVERIFY2(title.captured(1).toInt() > 0 && title.captured(1).toInt() < 100, qPrintable(printed));
    QVERIFY2(printed.contains("WM_NAME(STRING) = \"SoundVQ batch - song.wav (" + title.captured(1) + "%)\""),
             qPrintable(printed));
    const QString pid = QRegularExpression(R"(pid=(\d+))").match(printed).captured(1);
    QVERIFY2(printed.contains("_NET_WM_PID(CARDINAL) = " + pid), qPrintable(printed));
    // The shell waits for the encoder, so the file is complete by now.
    QVERIFY(readFile(dir.filePath("song.vqf")).startsWith("TWIN97012000"));
}

QTEST_GUILESS_MAIN(TestEncodersTest)

#include "tst_test_encoders.moc"
