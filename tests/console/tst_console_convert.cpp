#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestWav.h"

#include "platform/UndecodableNames.h"
#include "platform/VqfDecoding.h"
#include "platform/VqfReader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <array>
#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Ended {
    int exitCode = -1;
    QString out;
    QString err;
};

// The real program with its headless sibling and the test encoders in the
// environment's program folder, so that its log is the environment's; or,
// as a package installs it, with Tolvane's own encoder alone.
class Console {
public:
    enum class Encoders { Test, OwnOnly };

    explicit Console(TestEnvironment& env, Encoders encoders = Encoders::Test) : env_(env)
    {
        env.seedNormalStart();
        install(QStringLiteral(TOLVANE_PROGRAM), env.programFolder() + "/tolvane");
        install(QStringLiteral(TOLVANE_CONVERT_PROGRAM), env.programFolder() + "/tolvane-convert");
        QDir().mkpath(env.path("tmp"));
        if (encoders == Encoders::OwnOnly) {
            env.installOwnEncoder();
            return;
        }
        installTestEncoders();
    }

    // The conversion as a script starts it: no display, no window system.
    // How to start something other than the program itself, such as a
    // terminal around it.
    struct Launcher {
        QString program;
        QStringList arguments;
    };

    void start(QProcess& process, const QStringList& arguments, const QByteArray& encoderMode = {},
        const std::optional<Launcher>& launcher = std::nullopt)
    {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            variables.remove(name);
        variables.insert("TMPDIR", env_.path("tmp"));
        variables.insert("TOLVANE_TEST_ENCODER_STEP_MS", encoderMode == "slow" ? "400" : "10");
        if (!encoderMode.isEmpty() && encoderMode != "slow")
            variables.insert("TOLVANE_TEST_ENCODER_MODE", encoderMode);
        else
            variables.remove("TOLVANE_TEST_ENCODER_MODE");
        process.setProcessEnvironment(variables);
        process.setWorkingDirectory(env_.path("music"));
        if (launcher)
            process.start(launcher->program, launcher->arguments);
        else
            process.start(env_.programFolder() + "/tolvane", QStringList{"--convert"} + arguments);
    }

    std::optional<Ended> run(const QStringList& arguments, const QByteArray& encoderMode = {},
        const std::optional<Launcher>& launcher = std::nullopt)
    {
        QProcess process;
        start(process, arguments, encoderMode, launcher);
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return std::nullopt;
        }
        return ended(process);
    }

    static Ended ended(QProcess& process)
    {
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

    QString log() const { return QString::fromUtf8(readAll(env_.programFolder() + "/Tolvane.old.log")); }
    bool liveLogLeft() const { return QFile::exists(env_.programFolder() + "/Tolvane.log"); }

private:
    void installTestEncoders()
    {
        const QString encoders = qEnvironmentVariable("TOLVANE_TEST_ENCODERS");
        install(encoders + "/test_ntt_encoder", env_.programFolder() + "/VQenc.exe");
        QDir().mkpath(env_.path("svq"));
        install(encoders + "/test_svq_encoder", env_.path("svq/SVQbatch.exe"));
        env_.settings().save("Settings", "svqbatchpath", env_.path("svq/SVQbatch.exe"));
        env_.settings().save("Settings", "IdleProcess", "0");
    }

    static void install(const QString& built, const QString& target)
    {
        QFile::copy(built, target);
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner);
    }

    TestEnvironment& env_;
};

QString makeWav(TestEnvironment& env, const QString& relative, double seconds)
{
    return env.writeFile(relative, TestWav::pcm16(2, 44100, TestWav::tone(2, 44100, seconds)));
}

QString makeMp3(TestEnvironment& env, const QString& relative, double seconds)
{
    const QString wav = makeWav(env, relative + ".source.wav", seconds);
    encodeMp3(wav, env.path(relative), {"-b", "128"});
    QFile::remove(wav);
    return env.path(relative);
}

// Every file below the folder with its content.
QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(root.relativeFilePath(path), readAll(path));
    }
    return files;
}

bool wholeVqf(const QString& path, int channels, double seconds)
{
    const std::optional<VqfReader> vqf = VqfReader::read(path);
    return vqf && vqf->channels == channels && qAbs(vqf->seconds() - seconds) < 0.1;
}

QString probedArtist(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-show_entries", "format_tags=author", "-of", "default=nw=1:nk=1", path});
    ffprobe.waitForFinished(30000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
}

int temporaryOutputs(const QString& folder)
{
    int count = 0;
    for (const QString& path : contents(folder).keys())
        count += path.endsWith(".vqf") && path.contains(".tolvane-") ? 1 : 0;
    return count;
}

}

class ConsoleConvertTest : public QObject {
    Q_OBJECT
private slots:
    void convertsAFolderWithEitherEncoder_data()
    {
        QTest::addColumn<QString>("encoder");
        QTest::newRow("NTT") << "ntt";
        QTest::newRow("SoundVQ") << "soundvq";
    }

    // A folder with its subfolders, two files at once, the tags given; the
    // sources stay as they were and nothing else is left beside them.
    void convertsAFolderWithEitherEncoder()
    {
        QFETCH(QString, encoder);
        TestEnvironment env;
        Console console(env);
        const QString wav = makeWav(env, "music/a.wav", 1.0);
        const QString mp3 = makeMp3(env, "music/album/b.mp3", 1.0);
        env.writeFile("music/album/notes.txt", "not audio");
        const auto before = contents(env.path("music"));

        const auto ended = console.run({"--encoder", encoder, "--jobs", "2", "--title", "Song", "--channels", "1",
            env.path("music")});
        QVERIFY(ended);
        QVERIFY2(ended->exitCode == 0, qPrintable(ended->out + ended->err));
        // Each file's line comes when it is over, in whatever order they end.
        QStringList lines = ended->out.split('\n', Qt::SkipEmptyParts);
        lines.sort();
        QCOMPARE(lines, QStringList({"converted: " + wav + " -> " + env.path("music/a.vqf"),
                            "converted: " + mp3 + " -> " + env.path("music/album/b.vqf")}));
        QVERIFY(wholeVqf(env.path("music/a.vqf"), 1, 1.0));
        QVERIFY(wholeVqf(env.path("music/album/b.vqf"), 1, 1.0));
        auto after = contents(env.path("music"));
        after.remove("a.vqf");
        after.remove("album/b.vqf");
        QCOMPARE(after, before);
        QVERIFY(QDir(env.path("tmp")).isEmpty());
        QVERIFY(!console.liveLogLeft());
        QVERIFY(console.log().contains("Starting Tolvane without a window"));
        QVERIFY(console.log().contains("Done encoding batch"));
    }

    void convertsWithTolvanesOwnEncoder_data()
    {
        QTest::addColumn<QStringList>("choice");
        QTest::newRow("asked for") << QStringList{"--encoder", "tolvane"};
        QTest::newRow("by default, without VQenc.exe") << QStringList{};
    }

    // A packaged install: no Windows program anywhere. What it writes
    // decodes to the end with the channels and length asked for, and the
    // tags the NTT encoder would drop are kept.
    void convertsWithTolvanesOwnEncoder()
    {
        QFETCH(QStringList, choice);
        TestEnvironment env;
        Console console(env, Console::Encoders::OwnOnly);
        const QString wav = makeWav(env, "music/a.wav", 3.0);
        const QString mp3 = makeMp3(env, "music/b.mp3", 2.0);
        const auto before = contents(env.path("music"));

        const auto ended = console.run(choice + QStringList{"--jobs", "2", "--bitrate", "64", "--artist", "Band", "."});
        QVERIFY(ended);
        QVERIFY2(ended->exitCode == 0, qPrintable(ended->out + ended->err));
        for (const auto& [vqf, seconds] : {std::pair{QString("a.vqf"), 3.0}, std::pair{QString("b.vqf"), 2.0}}) {
            const VqfDecoding decoded = VqfDecoding::decode(env.path("music/" + vqf));
            QVERIFY2(!decoded.failedAt, qPrintable(vqf + ": " + decoded.reason));
            QCOMPARE(decoded.channels, 2);
            QVERIFY2(qAbs(decoded.seconds() - seconds) < 0.25, qPrintable(QString::number(decoded.seconds())));
        }
        QCOMPARE(probedArtist(env.path("music/a.vqf")), QString("Band"));
        auto after = contents(env.path("music"));
        after.remove("a.vqf");
        after.remove("b.vqf");
        QCOMPARE(after, before);
        QVERIFY(QDir(env.path("tmp")).isEmpty());
        QVERIFY(console.log().contains("Launching Tolvane's own encoder"));
    }

    // Files with an audio name that hold none are named once each, found in
    // a folder or named, and counted at the end; the run is not a whole one.
    void filesPassedOverAreNamedAndCounted()
    {
        TestEnvironment env;
        Console console(env);
        const QString wav = makeWav(env, "music/a.wav", 1.0);
        const QStringList refused = {env.writeFile("music/album/notes.mp3", "not audio"),
            env.writeFile("music/empty.wav", ""), env.writeFile("named.mp3", "not audio")};
        env.writeFile("music/album/cover.jpg", "jpeg");

        const auto ended = console.run({env.path("music"), refused[2]});
        QVERIFY(ended);
        QVERIFY2(ended->exitCode == 1, qPrintable(ended->out + ended->err));
        QCOMPARE(ended->out, "converted: " + wav + " -> " + env.path("music/a.vqf") + "\n");
        const QStringList errors = ended->err.split('\n', Qt::SkipEmptyParts);
        for (const QString& line : {"tolvane: not added: '" + refused[0] + "' is not an MP3 or WAV file",
                 "tolvane: not added: '" + refused[1] + "' is empty",
                 "tolvane: not added: '" + refused[2] + "' is not an MP3 or WAV file"})
            QVERIFY2(errors.count(line) == 1, qPrintable(ended->err));
        QCOMPARE(errors.last(), QString("1 converted, 0 failed, 0 skipped, 3 not added"));
    }

    // Each file is told once: its result on standard output, and on
    // standard error only what that line does not say, not again at the end.
    void eachFileIsToldOnce_data()
    {
        QTest::addColumn<QByteArray>("encoderMode");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("cause");
        QTest::newRow("converted") << QByteArray() << "converted: " << QString();
        QTest::newRow("failed") << QByteArray("truncated") << "failed: " << "holds 0.3 s of the 1.0 s";
    }

    void eachFileIsToldOnce()
    {
        QFETCH(QByteArray, encoderMode);
        QFETCH(QString, result);
        QFETCH(QString, cause);
        TestEnvironment env;
        Console console(env);
        const QString wav = makeWav(env, "music/a.wav", 1.0);
        const auto ended = console.run({"a.wav"}, encoderMode);
        QVERIFY(ended);
        QCOMPARE(ended->out.count(wav), 1);
        QVERIFY2(ended->out.startsWith(result), qPrintable(ended->out));
        QVERIFY2(!ended->err.contains("successfully converted"), qPrintable(ended->err));
        if (!cause.isEmpty())
            QVERIFY2(ended->err.count(cause) == 1, qPrintable(ended->err));
    }

    void exitStatusSaysHowItWent_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("encoderMode");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("errors");
        QTest::newRow("help") << QStringList{"--help"} << QByteArray() << 0 << "Usage: tolvane --convert" << "";
        QTest::newRow("version") << QStringList{"--version"} << QByteArray() << 0 << "Tolvane 0.4" << "";
        QTest::newRow("unknown option") << QStringList{"--colour", "a.wav"} << QByteArray() << 2 << ""
                                        << "Unknown option 'colour'";
        QTest::newRow("bit rate not offered") << QStringList{"--encoder", "ntt", "--bitrate", "64", "a.wav"}
                                              << QByteArray() << 2 << "" << "takes --bitrate 96, 80 for stereo";
        QTest::newRow("jobs out of range") << QStringList{"--jobs", "0", "a.wav"} << QByteArray() << 2 << ""
                                           << "--jobs takes a number from 1 to 16";
        QTest::newRow("no file") << QStringList{} << QByteArray() << 2 << "" << "no file or folder to convert";
        QTest::newRow("nothing to convert") << QStringList{"notes.txt"} << QByteArray() << 2 << ""
                                            << "no file to convert";
        QTest::newRow("a missing file") << QStringList{"a.wav", "gone.wav"} << QByteArray() << 1 << "converted: "
                                        << "gone.wav': no such file or folder";
        QTest::newRow("a failing encoder") << QStringList{"a.wav"} << QByteArray("truncated") << 1 << "failed: "
                                           << "holds 0.3 s of the 1.0 s";
    }

    void exitStatusSaysHowItWent()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, encoderMode);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, errors);
        TestEnvironment env;
        Console console(env);
        makeWav(env, "music/a.wav", 1.0);
        env.writeFile("music/notes.txt", "not audio");
        const auto ended = console.run(arguments, encoderMode);
        QVERIFY(ended);
        QVERIFY2(ended->exitCode == exitCode, qPrintable(ended->out + ended->err));
        QVERIFY2(ended->out.contains(output), qPrintable(ended->out));
        QVERIFY2(ended->err.contains(errors), qPrintable(ended->err));
        QVERIFY(!console.liveLogLeft());
    }

    // A terminal sees where the run stands, on one line redrawn in place; a
    // pipe gets only the results.
    void progressLineOnlyOnATerminal()
    {
        TestEnvironment env;
        Console console(env);
        makeWav(env, "music/a.wav", 1.0);
        const auto piped = console.run({"a.wav"}, "slow");
        QVERIFY(piped);
        QCOMPARE(piped->exitCode, 0);
        QVERIFY2(!piped->err.contains("files done"), qPrintable(piped->err));
        QFile::remove(env.path("music/a.vqf"));

        // script(1) gives the program a terminal of its own.
        const QString command = "'" + env.programFolder() + "/tolvane' --convert a.wav";
        const auto onTerminal = console.run({}, "slow", Console::Launcher{"script", {"-qec", command, "/dev/null"}});
        QVERIFY(onTerminal);
        QVERIFY2(onTerminal->exitCode == 0, qPrintable(onTerminal->out));
        QVERIFY2(onTerminal->out.contains("a.wav: ") && onTerminal->out.contains("% (0 of 1 files done)\r"),
            qPrintable(onTerminal->out));
        QVERIFY(onTerminal->out.contains("converted: " + env.path("music/a.wav")));
    }

    // The window's log and record of temporary files are its own while it
    // runs: a conversion without it is turned away and touches nothing.
    void aRunningTolvaneTurnsTheConversionAway()
    {
        TestEnvironment env;
        Console console(env);
        makeWav(env, "music/a.wav", 1.0);
        QProcess holder;
        QVERIFY(env.holdLockElsewhere(holder));
        const auto before = contents(env.root());
        const auto ended = console.run({"a.wav"});
        QVERIFY(ended);
        QCOMPARE(ended->exitCode, 1);
        QVERIFY2(ended->err.contains("Tolvane is already running"), qPrintable(ended->err));
        QCOMPARE(contents(env.root()), before);
    }

    void namesThatAreNotUtf8_data()
    {
        QTest::addColumn<QString>("given");
        QTest::newRow("found in a folder") << ".";
        QTest::newRow("named") << "\"$(printf 'caf\\351.wav')\"";
    }

    // "caf\xe9.wav" from an old archive cannot be opened by a name Qt holds:
    // the run names it as not converted and does not end as a whole one.
    void namesThatAreNotUtf8()
    {
        QFETCH(QString, given);
        TestEnvironment env;
        Console console(env);
        const QString wav = makeWav(env, "music/a.wav", 1.0);
        const std::string latin1 = QFile::encodeName(env.path("music")).toStdString() + "/caf\xe9.wav";
        const QByteArray bytes = readAll(wav);
        std::ofstream(latin1, std::ios::binary).write(bytes.constData(), bytes.size());
        const QString script = "exec \"$0\" --convert --encoder ntt a.wav " + given;
        const auto ended = console.run({}, {}, Console::Launcher{"sh", {"-c", script, env.programFolder() + "/tolvane"}});
        QVERIFY(ended);

        QVERIFY2(ended->exitCode == 1, qPrintable(ended->out + ended->err));
        const QString lost = QString::fromUtf8("caf\uFFFD.wav");
        QVERIFY2(ended->err.contains(lost + "': not converted, its name is not UTF-8 text"), qPrintable(ended->err));
        QCOMPARE(ended->out, "converted: " + wav + " -> " + env.path("music/a.vqf") + "\n");
        std::ifstream kept(latin1, std::ios::binary);
        const std::string after{std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()};
        QCOMPARE(QByteArray::fromStdString(after), bytes);
        // No VQF for it, and the file itself is still there.
        QCOMPARE(QDir(env.path("music")).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"a.vqf", "a.wav"}));
        QCOMPARE(UndecodableNames::in(env.path("music")), QStringList{lost});
    }

    // A name with a newline or another control character still takes one
    // line, written as ls -b writes it.
    void controlCharactersInNamesAreEscaped()
    {
        TestEnvironment env;
        Console console(env);
        const QList<std::pair<QString, QString>> names{{"a\nb", "a\\nb"}, {"tab\there", "tab\\there"},
            {"back\\slash", "back\\\\slash"}, {"start\x01of heading", "start\\001of heading"}};
        QStringList expected;
        for (const auto& [name, shown] : names) {
            makeWav(env, "music/" + name + ".wav", 0.5);
            expected << "converted: " + env.path("music/" + shown + ".wav") + " -> " + env.path("music/" + shown + ".vqf");
        }
        expected.sort();
        const auto ended = console.run({"--encoder", "ntt", "."});
        QVERIFY(ended);
        QVERIFY2(ended->exitCode == 0, qPrintable(ended->out + ended->err));
        QStringList lines = ended->out.split('\n', Qt::SkipEmptyParts);
        lines.sort();
        QCOMPARE(lines, expected);
    }

    // "tolvane --convert ... | head -1": the reader is gone once the first
    // file is over, and the run ends as for SIGTERM with 128 + SIGPIPE: the
    // other file's encoder is ended and nothing of it is left.
    void aReaderThatGoesAwayEndsTheRunCleanly()
    {
        TestEnvironment env;
        Console console(env);
        makeWav(env, "music/a.wav", 1.0);
        // Its title holds its encoder up until it is ended.
        QVERIFY(encodeMp3(makeWav(env, "held.wav", 1.0), env.path("music/held.mp3"), {"-b", "128", "--tt", "mode:hang"}));
        const auto before = contents(env.path("music"));
        // Its standard output is a pipe whose reader has already gone.
        std::array<int, 2> pipeEnds{};
        QVERIFY(::pipe2(pipeEnds.data(), O_CLOEXEC) == 0);
        ::close(pipeEnds[0]);
        QProcess process;
        process.setChildProcessModifier([writeEnd = pipeEnds[1]] { ::dup2(writeEnd, STDOUT_FILENO); });
        // As a shell starts it: a test runner may have SIGPIPE ignored.
        const Console::Launcher defaultPipeSignal{"env", {"--default-signal=PIPE", env.programFolder() + "/tolvane",
            "--convert", "--jobs", "2", "--encoder", "ntt", "a.wav", "held.mp3"}};
        console.start(process, {}, {}, defaultPipeSignal);
        ::close(pipeEnds[1]);
        QVERIFY(process.waitForFinished(30000));
        const Ended ended = Console::ended(process);

        QVERIFY2(ended.exitCode == 128 + SIGPIPE, qPrintable(ended.err));
        QVERIFY(wholeVqf(env.path("music/a.vqf"), 2, 1.0));
        auto after = contents(env.path("music"));
        after.remove("a.vqf");
        QCOMPARE(after, before);
        QVERIFY(QDir(env.path("tmp")).isEmpty());
        QCOMPARE(QDir(env.programFolder()).entryList({"Tolvane.job-*"}), QStringList());
        QVERIFY(!console.liveLogLeft());
        QVERIFY(console.log().contains("Run ended by closing Tolvane"));
    }

    void signalsEndTheRunCleanly_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("Ctrl+C") << SIGINT << 130;
        QTest::newRow("SIGTERM") << SIGTERM << 128 + SIGTERM;
    }

    // Ended while the encoders run: they end, the sources stay as they were,
    // no temporary file is left, and the log says it ended cleanly. The
    // running program has loaded nothing of the screen or the browser.
    void signalsEndTheRunCleanly()
    {
        QFETCH(int, signalNumber);
        QFETCH(int, exitCode);
        TestEnvironment env;
        Console console(env);
        makeWav(env, "music/a.wav", 2.0);
        makeWav(env, "music/b.wav", 2.0);
        const auto before = contents(env.path("music"));
        QProcess process;
        console.start(process, {"--jobs", "2", "--encoder", "ntt", "."}, "slow");
        // Both encoders write their output under temporary names.
        QVERIFY(QTest::qWaitFor([&] { return temporaryOutputs(env.path("music")) == 2; }, 20000));
        const QByteArray maps = readAll("/proc/" + QByteArray::number(process.processId()) + "/maps");
        QVERIFY(maps.contains("libQt6Core"));
        QVERIFY(!maps.contains("libQt6Gui"));
        QVERIFY(!maps.contains("libQt6WebEngine"));
        ::kill(pid_t(process.processId()), signalNumber);
        QVERIFY(process.waitForFinished(10000));
        const Ended ended = Console::ended(process);
        QVERIFY2(ended.exitCode == exitCode, qPrintable(ended.out + ended.err));
        QCOMPARE(contents(env.path("music")), before);
        QVERIFY(QDir(env.path("tmp")).isEmpty());
        QVERIFY(!console.liveLogLeft());
        QVERIFY(console.log().contains("Run ended by closing Tolvane"));
    }
};

QTEST_GUILESS_MAIN(ConsoleConvertTest)
#include "tst_console_convert.moc"
