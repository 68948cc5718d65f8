/*
 * Reads a WAV's sample data in blocks of at most 16384 frames and turns every sample into a float
 * in about -1..1. It maps the floats to the target channel count, then either quantises them
 * straight to 16-bit or passes them through libsoxr when the rates differ. Each block is written
 * to the caller's device as soon as it is done, so no more than one block is held. After the input
 * ends, the resampler is drained until it yields nothing more.
 */
#include "platform/PcmConverter.h"

#include "platform/WavFormat.h"

#include <QFile>
#include <QSysInfo>
#include <QtEndian>

#include <soxr.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// 16-bit stereo is 4 bytes per frame, so one read is at most 64 KiB.
constexpr qint64 kBlockFrames = 16384;

// The unique_ptr frees the resampler with soxr_delete on every return.
struct SoxrDeleter {
    void operator()(soxr_t resampler) const { soxr_delete(resampler); }
};
using Resampler = std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter>;

// 8-bit samples are unsigned around 128; 16-bit ones divide by 32768, so -32768 gives -1.0.
float sampleAt(const char* at, const WavFormat& format)
{
    if (format.samples == WavFormat::Samples::Float) {
        if (format.bitsPerSample == 64)
            return float(qFromLittleEndian<double>(at));
        return qFromLittleEndian<float>(at);
    }
    switch (format.bitsPerSample) {
    case 8:
        return (static_cast<unsigned char>(at[0]) - 128) / 128.0f;
    case 16:
        return qFromLittleEndian<qint16>(at) / 32768.0f;
    case 24: {
        const auto* bytes = reinterpret_cast<const unsigned char*>(at);
        // The three bytes fill the top of a 32-bit value, and the shift right by 8 brings the sign
        // along. Bytes 00 00 80 give -8388608, that is -1.0.
        const qint32 value = qint32(quint32(bytes[0]) << 8 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 24) >> 8;
        return value / 8388608.0f;
    }
    default:
        // Every other integer width is read as 32-bit.
        return float(qFromLittleEndian<qint32>(at) / 2147483648.0);
    }
}

// One block of source frames as float frames of the target's channel count.
void mapChannels(const QByteArray& block, const WavFormat& format, int targetChannels, std::vector<float>& out)
{
    const int sourceChannels = format.channels;
    const int sampleBytes = format.bitsPerSample / 8;
    // A trailing partial frame is dropped by the integer division.
    const qint64 frames = block.size() / format.bytesPerFrame();
    out.resize(size_t(frames * targetChannels));
    for (qint64 frame = 0; frame < frames; ++frame) {
        const char* at = block.constData() + frame * format.bytesPerFrame();
        float* target = out.data() + frame * targetChannels;
        // Mono averages all source channels: 0.5 and -0.1 give 0.2.
        if (targetChannels == 1) {
            float sum = 0;
            for (int channel = 0; channel < sourceChannels; ++channel)
                sum += sampleAt(at + channel * sampleBytes, format);
            target[0] = sum / sourceChannels;
            continue;
        }
        for (int channel = 0; channel < targetChannels; ++channel)
            target[channel] = sampleAt(at + qMin(channel, sourceChannels - 1) * sampleBytes, format);
    }
}

qint16 quantise(float sample)
{
    // Clamping before rounding turns 1.0 (32768) into 32767 instead of overflowing qint16.
    return qint16(std::lrint(qBound(-32768.0f, sample * 32768.0f, 32767.0f)));
}

bool writeSamples(QIODevice& out, std::vector<qint16>& samples, size_t count)
{
    // On big-endian hosts the samples are swapped in place in the caller's scratch vector, which
    // is why it is not const.
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        for (size_t i = 0; i < count; ++i)
            samples[i] = qToLittleEndian(samples[i]);
    }
    const qint64 bytes = qint64(count * sizeof(qint16));
    return out.write(reinterpret_cast<const char*>(samples.data()), bytes) == bytes;
}

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}
}

PcmConverter::PcmConverter(int targetRate, int targetChannels) : targetRate_(targetRate), targetChannels_(targetChannels)
{
}

bool PcmConverter::convert(const QString& path, const WavFormat& format, QIODevice& out, QString* error) const
{
    QFile source(path);
    // The seek skips to where format says the data starts; a failure reports the file's own error
    // text.
    if (!source.open(QIODevice::ReadOnly) || !source.seek(format.dataOffset))
        return fail(error, source.errorString());
    Resampler resampler;
    // The ratio only sizes the output buffer: 22050 to 44100 gives 2.0.
    const double ratio = double(targetRate_) / format.sampleRate;
    // Equal rates leave the resampler empty, and samples are quantised directly.
    if (format.sampleRate != targetRate_) {
        soxr_error_t soxrError = nullptr;
        // Interleaved float goes in and interleaved int16 comes out, so libsoxr does the
        // quantising when it resamples.
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_INT16_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        resampler.reset(soxr_create(format.sampleRate, targetRate_, unsigned(targetChannels_), &soxrError, &io,
            &quality, nullptr));
        if (soxrError)
            return fail(error, QString::fromLatin1(soxrError));
    }
    std::vector<float> frames;
    std::vector<qint16> converted;
    qint64 remaining = format.dataBytes;
    while (remaining > 0) {
        // At most one block, and never past dataBytes, so the read stops at the data chunk's end.
        const QByteArray block = source.read(qMin(remaining, kBlockFrames * format.bytesPerFrame()));
        // A read shorter than one frame, such as at end of file, fails instead of looping forever.
        if (block.size() < format.bytesPerFrame())
            return fail(error, QStringLiteral("its samples end early"));
        remaining -= block.size();
        mapChannels(block, format, targetChannels_, frames);
        const size_t inFrames = frames.size() / size_t(targetChannels_);
        // Room for the resampled frames plus 64 spare frames. 16384 frames at ratio 2.0 give 32832
        // frames' worth, and at ratio 1 a block fits unchanged.
        converted.resize(size_t(std::ceil(inFrames * ratio) + 64) * size_t(targetChannels_));
        if (!resampler) {
            for (size_t i = 0; i < frames.size(); ++i)
                converted[i] = quantise(frames[i]);
            if (!writeSamples(out, converted, frames.size()))
                return fail(error, out.errorString());
            continue;
        }
        const float* input = frames.data();
        size_t left = inFrames;
        while (left > 0) {
            size_t used = 0;
            size_t made = 0;
            const size_t capacity = converted.size() / size_t(targetChannels_);
            // Each call takes some of the input and makes at most capacity frames; the loop
            // repeats until the block is used up.
            soxr_process(resampler.get(), input, left, &used, converted.data(), capacity, &made);
            // A call that neither takes nor makes anything would loop forever, so it fails.
            if (used == 0 && made == 0)
                return fail(error, QStringLiteral("the resampler stopped"));
            if (!writeSamples(out, converted, made * size_t(targetChannels_)))
                return fail(error, out.errorString());
            input += used * size_t(targetChannels_);
            left -= used;
        }
    }
    // The resampler holds back the last samples until told the input ended.
    while (resampler) {
        // With no input, libsoxr treats the stream as ended and hands out the held samples until a
        // call makes none.
        size_t made = 0;
        soxr_process(resampler.get(), nullptr, 0, nullptr, converted.data(), converted.size() / size_t(targetChannels_), &made);
        if (made == 0)
            break;
        if (!writeSamples(out, converted, made * size_t(targetChannels_)))
            return fail(error, out.errorString());
    }
    return true;
}
