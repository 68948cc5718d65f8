#pragma once

#include <QIODevice>

#include <cstdint>
#include <string>
#include <vector>

class ProgressLines;
class VqfOutput;
namespace twinvq {
class Encoder;
}

// Receives the converted 16-bit PCM as the converter makes it, block by
// block, and passes it through the encoder into the output: memory stays
// the same however long the input. A write fails once a stop signal has
// come, which ends the conversion.
class EncoderSink : public QIODevice {
public:
    EncoderSink(twinvq::Encoder& encoder, VqfOutput& output, ProgressLines& progress);

    // The encoder's last frames, and everything still held, written out.
    bool finish();
    // Whether a write failed because the output did.
    bool outputFailed() const { return outputFailed_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool flush(std::size_t atLeast);

    twinvq::Encoder& encoder_;
    VqfOutput& output_;
    ProgressLines& progress_;
    std::vector<float> samples_;
    std::vector<std::uint8_t> stream_;
    std::uint64_t frames_ = 0;
    bool outputFailed_ = false;
};
