// What the read-back check costs for a five-minute VQF (or the length
// given): reading the header alone, decoding the whole stream, and the
// whole check. Streams: silent frames at 96 kbit/s stereo, and, when
// Tolvane's own encoder sits beside the bench, a tone it encoded at
// 96 kbit/s stereo and 20 kbit/s mono. The files are in the page cache
// when measured.

#include "engine/VqfCheck.h"
#include "platform/VqfDecoding.h"
#include "platform/VqfReader.h"

#include "BenchFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>

namespace {
int gSeconds = 300;
constexpr int kRuns = 5;

void bigEndian(QByteArray& bytes, quint32 value)
{
    char stored[4];
    qToBigEndian(value, stored);
    bytes.append(stored, 4);
}

// Zero bits throughout: frames that decode as silence.
bool writeSilentVqf(const QString& path)
{
    QByteArray chunks = "COMM";
    bigEndian(chunks, 12);
    for (quint32 value : {1u, 96u, 44u})
        bigEndian(chunks, value);
    QByteArray bytes = "TWIN97012000";
    bigEndian(bytes, quint32(chunks.size()));
    bytes += chunks + "DATA";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
        && file.resize(bytes.size() + qint64(gSeconds) * 96000 / 8);
}

bool encode(const QString& encoder, const QString& wav, const QString& vqf, const QStringList& mode)
{
    QProcess process;
    process.start(encoder, mode + QStringList{wav, vqf});
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void report(const char* stream, const QString& vqf, int channels)
{
    const double header = BenchFiles::medianMs(kRuns, [&] { return VqfReader::read(vqf).has_value(); });
    const double decode = BenchFiles::medianMs(kRuns, [&] { return !VqfDecoding::decode(vqf).failedAt; });
    const double check = BenchFiles::medianMs(kRuns, [&] { return VqfCheck::problem(vqf, "bench.vqf", "bench.wav", channels, gSeconds).isEmpty(); });
    std::printf("%-34s header %7.3f ms  decode %8.1f ms  whole check %8.1f ms  (%.0fx real time)\n", stream, header,
        decode, check, check > 0 ? gSeconds * 1000.0 / check : 0.0);
}
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        gSeconds = std::max(1, std::atoi(argv[1]));
    QTemporaryDir folder;
    const QString silent = folder.filePath("silent.vqf");
    if (!writeSilentVqf(silent)) {
        std::fprintf(stderr, "vqf_check_bench: cannot write into %s\n", qPrintable(folder.path()));
        return 1;
    }
    std::printf("vqf_check_bench: %d-second VQF files, median of %d runs\n", gSeconds, kRuns);
    report("silent frames, 96 kbit/s stereo", silent, 2);

    const QString encoder = QCoreApplication::applicationDirPath() + "/tolvane-twinvq";
    const QString wav = folder.filePath("tone.wav");
    if (!QFile::exists(encoder) || !BenchFiles::writeToneWav(wav, gSeconds, 44100, 2)) {
        std::printf("(no tolvane-twinvq beside the bench: its streams are left out)\n");
        return 0;
    }
    const QString stereo = folder.filePath("stereo.vqf");
    const QString mono = folder.filePath("mono.vqf");
    if (encode(encoder, wav, stereo, {"--bitrate", "96", "--channels", "2"}))
        report("own encoder, 96 kbit/s stereo", stereo, 2);
    if (encode(encoder, wav, mono, {"--bitrate", "20", "--channels", "1"}))
        report("own encoder, 20 kbit/s mono", mono, 1);
    return 0;
}
