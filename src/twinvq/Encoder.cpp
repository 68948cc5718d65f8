#include "twinvq/Encoder.h"

#include "twinvq/BitWriter.h"
#include "twinvq/FrameEncoder.h"
#include "twinvq/FrameLayout.h"
#include "twinvq/FrameWriter.h"
#include "twinvq/ModeSpec.h"
#include "twinvq/Tables.h"
#include "twinvq/TransientDetector.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace twinvq {

bool StreamFormat::supported() const
{
    return ModeSpec::exists(*this);
}

namespace {

// The stream's time runs one and a half frames ahead of the input: the
// decoder keeps its first two frames to itself and its output then starts
// half a frame before the third frame's boundary.
class StreamEncoder : public Encoder {
public:
    StreamEncoder(const StreamFormat& format, const ModeSpec& mode, const Tables& tables, Search search)
        : format_(format)
        , mode_(mode)
        , layout_(mode_, format.channels)
        , writer_(mode_, layout_)
        , frames_(mode_, layout_, tables, search)
        , detector_(mode_.blockSize(Short), mode_.size)
        , n_(mode_.size)
    {
        for (int c = 0; c < format.channels; ++c)
            buffer_[std::size_t(c)].assign(std::size_t(3 * n_), 0.0f);
        filled_ = n_ + 3 * n_ / 2;
    }

    const StreamFormat& format() const override { return format_; }
    int frameSamples() const override { return n_; }
    int frameBits() const override { return layout_.frameBits(); }

    void push(const float* interleaved, std::size_t frames, std::vector<std::uint8_t>& out) override
    {
        const int channels = format_.channels;
        while (frames > 0) {
            const std::size_t room = std::size_t(3 * n_ - filled_);
            const std::size_t take = std::min(room, frames);
            for (std::size_t i = 0; i < take; ++i) {
                const float* s = interleaved + i * std::size_t(channels);
                const std::size_t at = std::size_t(filled_) + i;
                const float a = sample(s[0]);
                if (channels == 1) {
                    buffer_[0][at] = a;
                } else {
                    // The decoder outputs sum and difference of its channels.
                    const float b = sample(s[1]);
                    buffer_[0][at] = (a + b) * 0.5f;
                    buffer_[1][at] = (a - b) * 0.5f;
                }
            }
            filled_ += int(take);
            pushed_ += take;
            interleaved += take * std::size_t(channels);
            frames -= take;
            if (filled_ == 3 * n_)
                encodeFrame();
        }
        bits_.drainTo(out);
    }

    void finish(std::vector<std::uint8_t>& out) override
    {
        // Enough frames for the decoder to give back every sample pushed.
        const std::uint64_t total = 2 + (pushed_ + std::uint64_t(n_) - 1) / std::uint64_t(n_);
        while (done_ < total) {
            for (int c = 0; c < format_.channels; ++c)
                std::fill(buffer_[std::size_t(c)].begin() + filled_, buffer_[std::size_t(c)].begin() + 3 * n_, 0.0f);
            filled_ = 3 * n_;
            encodeFrame();
        }
        bits_.finish(out);
    }

private:
    static constexpr float kScale = 1.0f / 32768.0f;

    // Full scale is 1.0; what a float source holds beyond it, or not a
    // number at all, must not reach the envelope's analysis.
    static float sample(float v)
    {
        if (!std::isfinite(v))
            return 0.0f;
        return std::clamp(v * kScale, -1.0f, 1.0f);
    }

    // The buffer holds stream time from one frame before the frame in hand
    // to two frames after it; the frame after is classified before this one
    // is coded, since its first slope closes this one's last block.
    void encodeFrame()
    {
        const int channels = format_.channels;
        std::array<const float*, 2> next{};
        for (int c = 0; c < channels; ++c)
            next[std::size_t(c)] = buffer_[std::size_t(c)].data() + 2 * n_;
        const int nextType = detector_.decide(next.data(), channels);
        if (done_ == 0)
            type_ = Long;
        const int wt = windowTypeAfter(previousType_, type_);
        const int nextWt = windowTypeAfter(type_, nextType);
        std::array<const float*, 2> here{};
        for (int c = 0; c < channels; ++c)
            here[std::size_t(c)] = buffer_[std::size_t(c)].data() + n_;
        frames_.encode(here.data(), type_, wt, frames_.firstSlope(nextWt), params_);
        writer_.write(params_, bits_);
        previousType_ = type_;
        type_ = nextType;
        ++done_;
        for (int c = 0; c < channels; ++c) {
            auto& b = buffer_[std::size_t(c)];
            std::copy(b.begin() + n_, b.begin() + 3 * n_, b.begin());
        }
        filled_ -= n_;
    }

    StreamFormat format_;
    ModeSpec mode_;
    FrameLayout layout_;
    FrameWriter writer_;
    FrameEncoder frames_;
    TransientDetector detector_;
    int n_;
    std::array<std::vector<float>, 2> buffer_;
    int filled_ = 0;
    std::uint64_t pushed_ = 0;
    std::uint64_t done_ = 0;
    int type_ = Long;
    int previousType_ = Long;
    FrameParams params_;
    BitWriter bits_;
};

} // namespace

std::unique_ptr<Encoder> Encoder::create(const Tables& tables, const StreamFormat& format, Search search,
    std::string& error)
{
    ModeSpec mode;
    if (!ModeSpec::make(tables, format, mode)) {
        error = "TwinVQ has no mode for " + std::to_string(format.sampleRate) + " Hz, "
            + std::to_string(format.channels) + " channel(s) at " + std::to_string(format.totalKbps) + " kbit/s";
        return nullptr;
    }
    return std::make_unique<StreamEncoder>(format, mode, tables, search);
}

} // namespace twinvq
