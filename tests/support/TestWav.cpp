#include "TestWav.h"

#include <QtEndian>

#include <cmath>
#include <numbers>

namespace TestWav {

namespace {
template <typename T>
void append(QByteArray& bytes, T value)
{
    const T little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}
}

QByteArray pcm16(int channels, int rate, const QByteArray& samples, const QByteArray& extraChunks)
{
    QByteArray chunks("fmt ");
    append(chunks, quint32(16));
    append(chunks, quint16(1));
    append(chunks, quint16(channels));
    append(chunks, quint32(rate));
    append(chunks, quint32(rate * channels * 2));
    append(chunks, quint16(channels * 2));
    append(chunks, quint16(16));
    chunks += extraChunks + "data";
    append(chunks, quint32(samples.size()));
    QByteArray wav("RIFF");
    append(wav, quint32(4 + chunks.size() + samples.size()));
    return wav + "WAVE" + chunks + samples;
}

QByteArray tone(int channels, int rate, double seconds, double level)
{
    const auto frames = qint64(seconds * rate);
    QByteArray samples;
    samples.reserve(frames * channels * 2);
    for (qint64 i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double frequency = 440.0 + 220.0 * c;
            append(samples, qint16(std::lround(level * 32767 * std::sin(2 * std::numbers::pi * frequency * i / rate))));
        }
    }
    return samples;
}

}
