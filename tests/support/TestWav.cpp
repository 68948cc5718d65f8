/*
 * Builds WAV file images in memory for tests, along with the interleaved sample data that goes in
 * them. Every multi-byte field is written through one little-endian append helper. pcm16 wraps
 * caller-supplied 16-bit samples in a canonical header, with optional extra chunks. tone and
 * quietThenNoisy make sample bytes to hand to pcm16. toneWav builds a whole file in 8-, 16- or
 * 24-bit integer or 32-bit float samples, with either a plain or an extensible format chunk.
 */
#include "TestWav.h"

#include <QtEndian>

#include <cmath>
#include <numbers>

namespace TestWav {

namespace {
// Appends the value's bytes in little-endian order whatever the host's byte order, so headers and
// samples come out the same on any machine; it is used for integers and for float samples.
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
    // A chunk size of 16 and format tag 1 give the plain PCM form, which carries no extension
    // bytes.
    append(chunks, quint32(16));
    append(chunks, quint16(1));
    append(chunks, quint16(channels));
    append(chunks, quint32(rate));
    // The byte rate is rate × channels × 2 bytes, so 44100 Hz stereo gives 176400 bytes per
    // second.
    append(chunks, quint32(rate * channels * 2));
    append(chunks, quint16(channels * 2));
    append(chunks, quint16(16));
    // Extra chunks sit between the format chunk and the "data" tag, so the data size field written
    // next stays directly after that tag.
    chunks += extraChunks + "data";
    append(chunks, quint32(samples.size()));
    QByteArray wav("RIFF");
    // The RIFF size counts everything after this field: the 4 bytes of "WAVE", all chunks with
    // their headers, and the samples.
    append(wav, quint32(4 + chunks.size() + samples.size()));
    return wav + "WAVE" + chunks + samples;
}

QByteArray tone(int channels, int rate, double seconds, double level)
{
    // The frame count truncates, so 0.5 s at 44100 Hz gives 22050 frames, each holding one sample
    // per channel.
    const auto frames = qint64(seconds * rate);
    QByteArray samples;
    samples.reserve(frames * channels * 2);
    for (qint64 i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Channel c sounds at 440 + 220c Hz, so a stereo tone carries 440 Hz and 660 Hz.
            const double frequency = 440.0 + 220.0 * c;
            append(samples, qint16(std::lround(level * 32767 * std::sin(2 * std::numbers::pi * frequency * i / rate))));
        }
    }
    return samples;
}

QByteArray quietThenNoisy(int channels, int rate, double quietSeconds, double noisySeconds)
{
    const auto quiet = qint64(quietSeconds * rate) * channels;
    const auto noisy = qint64(noisySeconds * rate) * channels;
    // The silence is all zero bytes, two per sample; quiet and noisy already count samples over
    // all channels.
    QByteArray samples(2 * quiet, '\0');
    samples.reserve(2 * (quiet + noisy));
    quint32 state = 1;
    for (qint64 i = 0; i < noisy; ++i) {
        // A linear congruential step from a fixed seed of 1, so every call yields the same noise.
        state = state * 1664525u + 1013904223u;
        // The top 16 bits are taken as a signed sample and divided by 4, which keeps the noise
        // within a quarter of full scale.
        append(samples, qint16(qint16(state >> 16) / 4));
    }
    return samples;
}

namespace {
// Bits per sample for the format; Float32 takes the default of 32.
int bitsOf(Sample sample)
{
    switch (sample) {
    case Sample::UInt8:
        return 8;
    case Sample::Int16:
        return 16;
    case Sample::Int24:
        return 24;
    default:
        return 32;
    }
}

void appendSample(QByteArray& bytes, Sample sample, double value)
{
    switch (sample) {
    case Sample::UInt8:
        // 8-bit WAV samples are unsigned around 128, so a value of 0.25 becomes 128 + 31.75, which
        // rounds to 160.
        bytes.append(char(quint8(std::lround(128 + value * 127))));
        break;
    case Sample::Int16:
        append(bytes, qint16(std::lround(value * 32767)));
        break;
    case Sample::Int24: {
        const qint32 scaled = qint32(std::lround(value * 8388607));
        // A 24-bit sample is the scaled value's low three bytes in little-endian order, written by
        // hand because there is no 24-bit integer type.
        bytes.append(char(scaled & 0xFF)).append(char((scaled >> 8) & 0xFF)).append(char((scaled >> 16) & 0xFF));
        break;
    }
    case Sample::Float32:
        append(bytes, float(value));
        break;
    }
}

QByteArray formatChunk(int channels, int rate, Sample sample, bool extensible)
{
    // Tag 3 marks float samples and tag 1 integer PCM; in the extensible form the outer tag is
    // replaced and this value goes into the extension instead.
    const quint16 tag = sample == Sample::Float32 ? 3 : 1;
    const int bits = bitsOf(sample);
    QByteArray chunk("fmt ");
    // The extensible chunk is 40 bytes: the 16 common ones, a 2-byte extension size, and 22 bytes
    // of extension.
    append(chunk, quint32(extensible ? 40 : 16));
    append(chunk, quint16(extensible ? 0xFFFE : tag));
    append(chunk, quint16(channels));
    append(chunk, quint32(rate));
    // Byte and block sizes scale with the sample width, so 24-bit stereo at 48000 Hz gives 288000
    // bytes per second and 6-byte frames.
    append(chunk, quint32(rate * channels * bits / 8));
    append(chunk, quint16(channels * bits / 8));
    append(chunk, quint16(bits));
    if (extensible) {
        append(chunk, quint16(22));
        append(chunk, quint16(bits));
        // A channel mask, chosen only by whether the stream is mono.
        append(chunk, quint32(channels == 1 ? 0x4 : 0x3));
        // The subformat begins with the same tag as the plain form, and a fixed byte string
        // completes it.
        append(chunk, tag);
        chunk += QByteArray::fromHex("000000001000800000aa00389b71");
    }
    return chunk;
}
}

QByteArray toneWav(int channels, int rate, Sample sample, double seconds, bool extensible)
{
    const auto frames = qint64(seconds * rate);
    QByteArray samples;
    for (qint64 i = 0; i < frames; ++i) {
        // Every channel gets the same value, a 440 Hz sine at a quarter of full scale.
        const double value = 0.25 * std::sin(2 * std::numbers::pi * 440.0 * i / rate);
        for (int c = 0; c < channels; ++c)
            appendSample(samples, sample, value);
    }
    QByteArray chunks = formatChunk(channels, rate, sample, extensible) + "data";
    append(chunks, quint32(samples.size()));
    QByteArray wav("RIFF");
    append(wav, quint32(4 + chunks.size() + samples.size()));
    return wav + "WAVE" + chunks + samples;
}

}
