/*
 * Generates the benchmarks' source audio and times their steps. writeToneWav writes a 44-byte
 * RIFF/WAVE header, then a stereo sine, writing one whole second of frames at a time. medianMs
 * repeats a callback and keeps the middle of its sorted times.
 */
#include "BenchFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace BenchFiles {

namespace {
// Appends the value's bytes in little-endian order, as RIFF fields are stored, whatever the host's
// byte order.
template <typename T>
void append(QByteArray& bytes, T value)
{
    const T little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}
}

bool writeToneWav(const QString& path, int seconds, int rate, int bytesPerSample)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const quint32 dataBytes = quint32(seconds) * rate * 2 * bytesPerSample;
    QByteArray header("RIFF");
    append(header, quint32(36 + dataBytes));
    header += "WAVEfmt ";
    append(header, quint32(16));
    append(header, quint16(1));
    append(header, quint16(2));
    append(header, quint32(rate));
    append(header, quint32(rate * 2 * bytesPerSample));
    append(header, quint16(2 * bytesPerSample));
    append(header, quint16(8 * bytesPerSample));
    header += "data";
    append(header, dataBytes);
    file.write(header);
    QByteArray second;
    for (qint64 frame = 0; frame < qint64(seconds) * rate; ++frame) {
        const double value = 0.25 * std::sin(2 * std::numbers::pi * 440.0 * frame / rate);
        // Scales to the largest signed value of the sample width: 32767 for 2 bytes, so the 0.25
        // peak is about 8192.
        const qint32 sample = qint32(std::lround(value * ((1 << (8 * bytesPerSample - 1)) - 1)));
        for (int channel = 0; channel < 2; ++channel)
            second.append(reinterpret_cast<const char*>(&sample), bytesPerSample);
        // The total is a whole number of seconds, so the last frame always completes a second and
        // nothing is left unwritten.
        if ((frame + 1) % rate == 0) {
            file.write(second);
            second.clear();
        }
    }
    return file.flush();
}

double medianMs(int runs, const std::function<bool()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (!run())
            return -1;
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    // With an even count the upper of the two middle times is taken: four runs give index 2.
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}
