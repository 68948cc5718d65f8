#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace twinvq {

class Tables;

// How hard the spectrum's codebooks are searched.
enum class Search { Fast, Exhaustive };

// One of the decoder's nine modes: rate, channels and the stream's kbit/s.
struct StreamFormat {
    int sampleRate = 44100;
    int channels = 2;
    int totalKbps = 96;

    int kbpsPerChannel() const { return totalKbps / channels; }
    // The rate code the VQF's COMM chunk stores (44, 22, 16, 11, 8).
    int rateCode() const { return sampleRate / 1000; }
    bool supported() const;
};

// Turns PCM at the format's rate into the bit-packed TwinVQ stream. The
// decoder's output lines up with the samples pushed: its first sample is the
// first sample pushed, and finish() pads so that every pushed sample comes
// out. Memory stays the same however long the stream.
class Encoder {
public:
    // Nothing, with the reason in error, for a format outside the nine modes.
    static std::unique_ptr<Encoder> create(const Tables& tables, const StreamFormat& format, Search search,
        std::string& error);
    virtual ~Encoder() = default;

    virtual const StreamFormat& format() const = 0;
    // Samples per channel in one frame, and the frame's bits.
    virtual int frameSamples() const = 0;
    virtual int frameBits() const = 0;

    // Interleaved samples on the 16-bit scale (-32768..32767); any count.
    // Appends the stream's complete bytes to out.
    virtual void push(const float* interleaved, std::size_t frames, std::vector<std::uint8_t>& out) = 0;
    // Ends the stream: the last frames and the zero-padded last byte.
    virtual void finish(std::vector<std::uint8_t>& out) = 0;
};

} // namespace twinvq
