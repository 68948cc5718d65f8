// What preparing the NTT encoder's input costs for a five-minute 48 kHz
// stereo WAV: the conversion to 44100 Hz that such a file needs, against the
// in-place header strip and restore that a WAV already at 44100 Hz gets, and
// a plain copy of the file for scale. Files are written to a temporary
// folder (or the one given) and are in the page cache when measured.

#include "engine/VqfCheck.h"
#include "platform/FileClone.h"
#include "platform/PcmConverter.h"
#include "platform/WavFormat.h"

#include "BenchFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>

namespace {
// The length of every source; the second argument sets it.
int gSeconds = 300;
constexpr int kRuns = 3;
// Conversions of longer sources take minutes and say nothing new.
constexpr int kLongestConverted = 600;

bool convert(const QString& wav, const QString& raw, int channels)
{
    const std::optional<WavFormat> format = WavFormat::read(wav);
    QFile out(raw);
    return format && out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(QByteArray(44, '\0')) == 44
        && PcmConverter(44100, channels).convert(wav, *format, out) && out.flush();
}

// Output empty: the step writes no new file.
void print(const char* what, double ms, const QString& output = QString())
{
    if (output.isEmpty())
        std::printf("%-44s %9.3f ms\n", what, ms);
    else
        std::printf("%-44s %9.1f ms  (%.1f MB written)\n", what, ms, QFileInfo(output).size() / 1e6);
}
}

// A VQF of the source's length as an encoder writes it: header, then a
// constant-bit-rate stream of 96 kbit/s.
bool writeVqf(const QString& path)
{
    const auto bigEndian = [](QByteArray& bytes, quint32 value) {
        char stored[4];
        qToBigEndian(value, stored);
        bytes.append(stored, 4);
    };
    QByteArray chunks = "COMM";
    bigEndian(chunks, 16);
    for (quint32 value : {1u, 96u, 44u, 0u})
        bigEndian(chunks, value);
    QByteArray bytes = "TWIN97012000";
    bigEndian(bytes, quint32(chunks.size()));
    bytes += chunks + "DATA";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.resize(bytes.size() + qint64(gSeconds) * 96000 / 8);
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QFile::decodeName(argv[1]) : temporary.path();
    if (argc > 2)
        gSeconds = std::max(1, std::atoi(argv[2]));
    const bool converting = gSeconds <= kLongestConverted;
    const QString wav48 = folder + "/bench 48000.wav";
    const QString wav48x24 = folder + "/bench 48000 24-bit.wav";
    const QString wav44 = folder + "/bench 44100.wav";
    const QString vqf = folder + "/bench.vqf";
    if ((converting && (!BenchFiles::writeToneWav(wav48, gSeconds, 48000, 2) || !BenchFiles::writeToneWav(wav48x24, gSeconds, 48000, 3))) || !BenchFiles::writeToneWav(wav44, gSeconds, 44100, 2)
        || !writeVqf(vqf)) {
        std::fprintf(stderr, "ntt_input_bench: cannot write into %s\n", qPrintable(folder));
        return 1;
    }
    std::printf("ntt_input_bench: %d-second stereo sources, median of %d runs\n", gSeconds, kRuns);
    std::printf("44100 Hz 16-bit source: %.1f MB\n", QFileInfo(wav44).size() / 1e6);

    const QString clone = folder + "/bench clone.raw";
    print("copy for the NTT encoder, 44100 Hz 16-bit", BenchFiles::medianMs(kRuns, [&] {
        QFile::remove(clone);
        return FileClone::copyPrefix(wav44, clone, QFileInfo(wav44).size(), nullptr);
    }), clone);
    QFile::remove(clone);
    print("read-back check of its VQF", BenchFiles::medianMs(kRuns, [&] {
        return VqfCheck::problem(vqf, "bench.vqf", "bench.wav", 2, gSeconds).isEmpty();
    }));
    if (!converting)
        return 0;
    const QString copy = folder + "/bench copy.wav";
    print("plain copy of the 48000 Hz file", BenchFiles::medianMs(kRuns, [&] { QFile::remove(copy); return QFile::copy(wav48, copy); }), copy);
    const QString raw = folder + "/bench converted.raw";
    print("convert 48000 Hz 16-bit -> 44100 Hz stereo", BenchFiles::medianMs(kRuns, [&] { return convert(wav48, raw, 2); }), raw);
    print("convert 48000 Hz 16-bit -> 44100 Hz mono", BenchFiles::medianMs(kRuns, [&] { return convert(wav48, raw, 1); }), raw);
    print("convert 48000 Hz 24-bit -> 44100 Hz stereo", BenchFiles::medianMs(kRuns, [&] { return convert(wav48x24, raw, 2); }), raw);
    print("convert 44100 Hz 16-bit stereo -> mono", BenchFiles::medianMs(kRuns, [&] { return convert(wav44, raw, 1); }), raw);
    return 0;
}
