/*
 * Takes the converter's output as a write-only QIODevice. writeData turns little-endian 16-bit
 * interleaved frames into samples and pushes them into the encoder, which appends to stream_.
 * stream_ goes to the output once it holds 64 KiB; finish adds the encoder's last frames and
 * writes whatever is left.
 */
#include "EncoderSink.h"

#include "ProgressLines.h"
#include "StopSignals.h"
#include "VqfOutput.h"
#include "twinvq/Encoder.h"

#include <QtEndian>

namespace {
// The stream is written in pieces of about this size.
constexpr std::size_t kWriteBytes = 64 * 1024;
}

EncoderSink::EncoderSink(twinvq::Encoder& encoder, VqfOutput& output, ProgressLines& progress)
    : encoder_(encoder), output_(output), progress_(progress)
{
    // QIODevice refuses writes until it is opened.
    open(QIODevice::WriteOnly);
}

bool EncoderSink::finish()
{
    encoder_.finish(stream_);
    return flush(1);
}

qint64 EncoderSink::readData(char*, qint64)
{
    return -1;
}

qint64 EncoderSink::writeData(const char* data, qint64 size)
{
    const int channels = encoder_.format().channels;
    const qint64 frameBytes = qint64(sizeof(qint16)) * channels;
    // The converter hands over whole frames only.
    if (StopSignals::received() || size % frameBytes != 0)
        return -1;
    // In stereo, 4096 bytes give 2048 samples and 1024 frames. Samples keep their 16-bit values
    // and are not scaled.
    samples_.resize(std::size_t(size / qint64(sizeof(qint16))));
    for (std::size_t i = 0; i < samples_.size(); ++i)
        samples_[i] = qFromLittleEndian<qint16>(data + i * sizeof(qint16));
    const auto frames = std::size_t(size / frameBytes);
    encoder_.push(samples_.data(), frames, stream_);
    if (!flush(kWriteBytes))
        return -1;
    frames_ += frames;
    progress_.advance(frames_);
    return size;
}

bool EncoderSink::flush(std::size_t atLeast)
{
    // finish passes 1, so anything held is written, and an empty stream_ is skipped.
    if (stream_.size() < atLeast)
        return true;
    outputFailed_ = !output_.write(stream_.data(), stream_.size());
    stream_.clear();
    return !outputFailed_;
}
