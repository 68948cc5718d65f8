// Times a batch through the real engine: N one-second WAV files and N
// one-second MP3 files, converted one after the other by the batch driver
// with the native test encoders, and prints the wall time per file, the
// share the encoder and the decoder need on their own, and the rest as the
// engine's overhead per file.
//
// Usage: batch_bench N [ENCODER_FOLDER]
//        batch_bench --parallel [ENCODER_FOLDER]
// ENCODER_FOLDER holds test_ntt_encoder (default: build/tests/encoders
// beside this program's folder).
//
// With --parallel it times several files at once instead: 16 one-second
// WAV files whose encoder burns a second of CPU time for each (a real
// encode's shape), one at a time and 2 and 4 at once, with the encoders'
// total CPU time and the ratio wall(N) / (total CPU / cores); then 8 files
// whose encoder needs 2 s of wall time each, one at a time and 4 at once.

#include "core/AppContext.h"
#include "engine/BatchDriver.h"
#include "engine/EngineHost.h"
#include "engine/RunOptions.h"
#include "platform/Mp3Decoder.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr char kStepMs[] = "10";

// The screen a run reports to, reduced to what the engine asks of it.
class BenchHost : public EngineHost {
public:
    explicit BenchHost(QEventLoop& loop) : loop_(loop) {}

    void runStarted(const RunOptions&) override {}
    void message(const QString&, const QString&, MessageIcon) override {}
    void fileStep(int, ConversionStep) override {}
    void fileProgress(int, int) override {}
    void fileFinished(int, const FileOutcome& outcome) override
    {
        converted += outcome.kind == FileOutcome::Kind::Converted ? 1 : 0;
    }
    void showStatus(const FileStatus&) override {}
    void statusOver() override {}
    void showRunProgress(const RunProgress&) override {}
    void runEnded() override { loop_.quit(); }

    int converted = 0;

private:
    QEventLoop& loop_;
};

QByteArray oneSecondWav()
{
    const quint32 dataBytes = kRate * kChannels * 2;
    QByteArray wav;
    const auto put32 = [&wav](quint32 value) { wav.append(reinterpret_cast<const char*>(&value), 4); };
    const auto put16 = [&wav](quint16 value) { wav.append(reinterpret_cast<const char*>(&value), 2); };
    wav.append("RIFF");
    put32(qToLittleEndian(36 + dataBytes));
    wav.append("WAVEfmt ");
    put32(qToLittleEndian(16u));
    put16(qToLittleEndian(quint16(1)));
    put16(qToLittleEndian(quint16(kChannels)));
    put32(qToLittleEndian(quint32(kRate)));
    put32(qToLittleEndian(quint32(kRate * kChannels * 2)));
    put16(qToLittleEndian(quint16(kChannels * 2)));
    put16(qToLittleEndian(quint16(16)));
    wav.append("data");
    put32(qToLittleEndian(dataBytes));
    wav.append(QByteArray(int(dataBytes), '\0'));
    return wav;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList makeSources(const QString& folder, int count, bool mp3)
{
    const QString wav = folder + QStringLiteral("/tone.wav");
    writeFile(wav, oneSecondWav());
    QString mp3Template;
    if (mp3) {
        mp3Template = folder + QStringLiteral("/tone.mp3");
        QProcess::execute(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), wav, mp3Template});
    }
    QStringList sources;
    for (int i = 0; i < count; ++i) {
        const QString name = folder + QStringLiteral("/song%1.%2").arg(i).arg(mp3 ? QStringLiteral("mp3") : QStringLiteral("wav"));
        QFile::copy(mp3 ? mp3Template : wav, name);
        sources << name;
    }
    return sources;
}

// Seconds per run of the encoder on its own, started as the engine starts
// it, on a raw file of one second.
double encoderSeconds(const QString& encoder, const QString& folder, int runs)
{
    const QString raw = folder + QStringLiteral("/alone.raw");
    QByteArray bytes = oneSecondWav();
    bytes.replace(0, 44, QByteArray(44, '\0'));
    writeFile(raw, bytes);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < runs; ++i) {
        QProcess::execute(encoder, {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("96"),
            QStringLiteral("-T"), QStringLiteral("t"), QStringLiteral("-C"), QStringLiteral("c"), QStringLiteral("-f"),
            QStringLiteral("44"), QStringLiteral("-n"), QStringLiteral("32"), raw, folder + QStringLiteral("/alone.vqf")});
    }
    return clock.elapsed() / 1000.0 / runs;
}

double decoderSeconds(const QString& mp3, const QString& folder, int runs)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < runs; ++i) {
        const QString target = folder + QStringLiteral("/alone%1.wav").arg(i);
        Mp3Decoder decoder;
        QEventLoop loop;
        QObject::connect(&decoder, &Mp3Decoder::done, &loop, &QEventLoop::quit);
        if (decoder.open(mp3, target) != 0 || !decoder.start())
            return -1;
        loop.exec();
        decoder.close();
        QFile::remove(target);
    }
    return clock.elapsed() / 1000.0 / runs;
}

// Runs the files through the batch driver; wall seconds of the whole run.
double runBatch(AppContext& context, const QStringList& sources, int& green)
{
    QEventLoop loop;
    BenchHost host(loop);
    BatchDriver driver(context, host);
    QList<BatchEntry> entries;
    for (const QString& source : sources)
        entries.append({source, {}, {}, {}, {}});
    RunOptions options = RunOptions::fromSettings(context);
    options.setBitrate(2, 96);
    QElapsedTimer clock;
    clock.start();
    driver.start(options, entries);
    loop.exec();
    green = host.converted;
    return clock.elapsed() / 1000.0;
}

// CPU seconds of the ended child processes so far.
double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void timeAtOnce(AppContext& context, const QStringList& sources, int atOnce, double alone)
{
    context.settings().set<Setting::ConcurrentFiles>(atOnce);
    int green = 0;
    const double cpuBefore = childrenCpuSeconds();
    const double wall = runBatch(context, sources, green);
    const double cpu = childrenCpuSeconds() - cpuBefore;
    const int cores = QThread::idealThreadCount();
    std::printf("%2d at once: %d files (converted %d)  wall %.2f s  encoders' CPU %.2f s  wall / (CPU / %d cores) %.2f",
        atOnce, int(sources.size()), green, wall, cpu, cores, wall / (cpu / cores));
    if (alone > 0)
        std::printf("  speed-up %.2fx", alone / wall);
    std::printf("\n");
}

int runParallel(AppContext& context, const QString& wavFolder, const QString& slowFolder)
{
    qputenv("TOLVANE_TEST_ENCODER_MODE", "burn");
    qputenv("TOLVANE_TEST_ENCODER_BURN_MS", "1000");
    const QStringList burning = makeSources(wavFolder, 16, false);
    std::printf("16 one-second WAV files, 1 s of encoder CPU time each, %d cores:\n", QThread::idealThreadCount());
    timeAtOnce(context, burning, 1, 0);
    timeAtOnce(context, burning, 2, 0);
    timeAtOnce(context, burning, 4, 0);
    qputenv("TOLVANE_TEST_ENCODER_MODE", "ok");
    qputenv("TOLVANE_TEST_ENCODER_STEP_MS", "200");
    const QStringList slow = makeSources(slowFolder, 8, false);
    std::printf("8 one-second WAV files, 2 s of encoder wall time each:\n");
    QElapsedTimer clock;
    clock.start();
    timeAtOnce(context, slow, 1, 0);
    const double alone = clock.elapsed() / 1000.0;
    timeAtOnce(context, slow, 4, alone);
    return 0;
}

void report(const char* kind, int files, int green, double wall, double own)
{
    const double perFile = wall / files;
    std::printf("%-4s files %d (converted %d)  wall %.3f s/file  encoder+decoder alone %.3f s/file  overhead %.3f s/file\n",
        kind, files, green, perFile, own, perFile - own);
}

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const bool parallel = argc > 1 && QByteArray(argv[1]) == "--parallel";
    const int count = argc > 1 && !parallel ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    const QString encoders = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                      : QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/encoders");
    QTemporaryDir root;
    const auto folder = [&root](const char* name) {
        QDir(root.path()).mkpath(QString::fromLatin1(name));
        return root.path() + QLatin1Char('/') + QString::fromLatin1(name);
    };
    qputenv("XDG_CONFIG_HOME", folder("config").toUtf8());
    qputenv("TMPDIR", folder("tmp").toUtf8());
    qputenv("TOLVANE_TEST_ENCODER_STEP_MS", kStepMs);
    const QString program = folder("program");
    const QString encoder = program + QStringLiteral("/VQenc.exe");
    if (!QFile::copy(encoders + QStringLiteral("/test_ntt_encoder"), encoder)) {
        std::fprintf(stderr, "no test encoder in %s\n", qPrintable(encoders));
        return 2;
    }
    QFile::setPermissions(encoder, QFile::permissions(encoder) | QFileDevice::ExeOwner);

    SettingsStore settings;
    AppContext context(Paths(program, folder("data"), folder("wine")), settings);
    context.settings().set<Setting::SkipExisting>(false);
    context.settings().set<Setting::IdleProcess>(false);
    if (parallel)
        return runParallel(context, folder("burn"), folder("slow"));
    context.settings().set<Setting::ConcurrentFiles>(1);

    const QStringList wavs = makeSources(folder("wav"), count, false);
    const QStringList mp3s = makeSources(folder("mp3"), count, true);
    const double encoderAlone = encoderSeconds(encoder, folder("alone"), std::min(count, 5));
    const double decoderAlone = decoderSeconds(mp3s.first(), folder("alone"), std::min(count, 5));

    int green = 0;
    const double wavWall = runBatch(context, wavs, green);
    report("WAV", count, green, wavWall, encoderAlone);
    const double mp3Wall = runBatch(context, mp3s, green);
    report("MP3", count, green, mp3Wall, encoderAlone + decoderAlone);
    return 0;
}
