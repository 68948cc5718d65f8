/*
 * Turns each frame's per-channel spectra into samples. Every block is inverse transformed to its
 * middle half, cross-faded with the previous block's tail through sine windows of the slope width,
 * and laid into current_. The output takes its start from previous_, kept from the last call, and
 * the rest from current_; then the buffers swap, so frame must be called once per frame in stream
 * order. For stereo the two outputs become sum and difference.
 */
#include "twinvq/Synthesis.h"

#include "twinvq/FrameParams.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace twinvq {

namespace {
// Overlaps len samples of src0 with len samples of src1 read backwards, writing 2·len outputs;
// with len 2 the loop pairs i=-2 with j=1, then i=-1 with j=0.
void fmulWindow(float* dst, const float* src0, const float* src1, const float* win, int len)
{
    dst += len;
    win += len;
    src0 += len;
    for (int i = -len, j = len - 1; i < 0; ++i, --j) {
        const float s0 = src0[i];
        const float s1 = src1[j];
        const float wi = win[i];
        const float wj = win[j];
        dst[i] = s0 * wj - s1 * wi;
        dst[j] = s0 * wi + s1 * wj;
    }
}
}

Synthesis::Synthesis(const ModeSpec& mode, int channels)
    : mode_(mode)
    , channels_(channels)
    , current_(std::size_t(2 * mode.size * channels), 0.0f)
    , previous_(std::size_t(2 * mode.size * channels), 0.0f)
    , work_(std::size_t(mode.size))
    , halves_(std::size_t(mode.size))
{
    // Mono gets twice the squared normalisation. The 1<<15 divisor brings 16-bit scale down to the
    // 1.0 full scale of the output.
    const double norm = channels == 1 ? 2.0 : 1.0;
    for (int t = 0; t < 3; ++t) {
        const int block = mode.blockSize(t);
        dct_[std::size_t(t)] = std::make_unique<Dct4>(block);
        scale_[std::size_t(t)] = float(std::sqrt(norm / block) / (1 << 15));
    }
    // The slope sizes are a long block, a medium block and half a short block. With size 512 and 8
    // short and 2 medium sub-blocks, that gives 512, 256 and 32.
    slopeSizes_ = {mode.size / mode.types[Long].subBlocks, mode.size / mode.types[Medium].subBlocks,
        mode.size / (mode.types[Short].subBlocks * 2)};
    for (int s = 0; s < 3; ++s) {
        const int n = slopeSizes_[std::size_t(s)];
        auto& w = windows_[std::size_t(s)];
        w.resize(std::size_t(n));
        for (int i = 0; i < n; ++i)
            w[std::size_t(i)] = float(std::sin((i + 0.5) * (std::numbers::pi / (2.0 * n))));
    }
}

const std::vector<float>& Synthesis::window(int width) const
{
    for (int s = 0; s < 3; ++s) {
        if (slopeSizes_[std::size_t(s)] == width)
            return windows_[std::size_t(s)];
    }
    // A width matching no slope falls back to the first window.
    return windows_[0];
}

// h[n] = scale (-1)^n DCT-IV((-1)^k X[M-1-k])[n]: the middle half of the
// full inverse transform, which carries all it holds.
void Synthesis::inverseHalf(int type, const float* in, float* out) const
{
    const int m = mode_.blockSize(type);
    for (int k = 0; k < m; ++k)
        work_[std::size_t(k)] = (k & 1) ? -in[m - 1 - k] : in[m - 1 - k];
    dct_[std::size_t(type)]->transform(work_.data(), out);
    const float s = scale_[std::size_t(type)];
    for (int n = 0; n < m; ++n)
        out[n] *= (n & 1) ? -s : s;
}

int Synthesis::slopeWidth(int type, int windowType, int j) const
{
    // Medium frames use entry 8. The edge rules below still apply: windowType 4 overrides the
    // first block and windowType 7 the last.
    int sub = type == Medium ? 8 : windowType;
    if (j == 0 && windowType == 4)
        sub = 4;
    else if (j == mode_.types[type].subBlocks - 1 && windowType == 7)
        sub = 7;
    return slopeSizes_[std::size_t(kSlopeOfWindow[std::size_t(sub)])];
}

void Synthesis::channel(int type, int windowType, const float* in, const float* prev, int ch)
{
    const int block = mode_.blockSize(type);
    const int size = mode_.size;
    float* out = current_.data() + 2 * ch * size;
    const float* prevBuf = prev + (size - block) / 2;
    for (int j = 0; j < mode_.types[type].subBlocks; ++j) {
        const int width = slopeWidth(type, windowType, j);
        float* half = halves_.data() + block * j;
        inverseHalf(type, in + block * j, half);
        fmulWindow(out, prevBuf + (block - width) / 2, half, window(width).data(), width / 2);
        out += width;
        std::copy_n(half + width / 2, block - width / 2, out);
        out += type == Medium ? (block - width) / 2 : block - width;
        // The next block overlaps with the second half of this one.
        prevBuf = half + block / 2;
    }
}

void Synthesis::frame(int type, int windowType, float* spectrum, float* const* out)
{
    const int size = mode_.size;
    const float* prevBuf = previous_.data() + lastBlockPos_;
    for (int ch = 0; ch < channels_; ++ch)
        channel(type, windowType, spectrum + ch * size, prevBuf + 2 * ch * size, ch);
    // This is computed after prevBuf was taken from the old value. Size 512 with a first slope of
    // 32 gives 272, so 240 samples come from previous_ and 272 from current_.
    lastBlockPos_ = (size + slopeWidth(type, windowType, 0)) / 2;
    const int size2 = lastBlockPos_;
    const int size1 = size - size2;
    for (int ch = 0; ch < channels_; ++ch) {
        std::copy_n(prevBuf + 2 * ch * size, size1, out[ch]);
        std::copy_n(current_.data() + 2 * ch * size, size2, out[ch] + size1);
    }
    if (channels_ == 2) {
        for (int i = 0; i < size; ++i) {
            const float a = out[0][i];
            const float b = out[1][i];
            out[0][i] = a + b;
            out[1][i] = a - b;
        }
    }
    std::swap(current_, previous_);
}

} // namespace twinvq
