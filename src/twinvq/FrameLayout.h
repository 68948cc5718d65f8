#pragma once

#include "twinvq/ModeSpec.h"

#include <array>
#include <cstdint>
#include <vector>

namespace twinvq {

// How a frame's bits are spent, derived from the mode and channel count as
// the decoder derives it: the vectors of the spectrum and of the peak
// component, their widths in bits, their lengths and the interleave that
// places each vector's values across channels and sub-blocks.
class FrameLayout {
public:
    struct Vectors {
        int count = 0;
        // Bits of each codebook index, before and after the change point.
        std::array<std::array<int, 2>, 2> bits{};
        int bitsChange = 0;
        std::array<int, 2> length{};
        int lengthChange = 0;
        // Spectrum position of each interleaved value, vectors in turn.
        std::vector<std::int16_t> permutation;

        int vectorLength(int i) const { return length[i >= lengthChange]; }
        int indexBits(int codebook, int i) const { return bits[codebook][i >= bitsChange]; }
    };

    FrameLayout(const ModeSpec& mode, int channels);

    int channels() const { return channels_; }
    int frameBits() const { return frameBits_; }
    // Frame types 0-2 and the peak component (3).
    const Vectors& vectors(int type) const { return vectors_[type]; }

private:
    void build(const ModeSpec& mode, int type);

    int channels_;
    int frameBits_;
    std::array<Vectors, 4> vectors_;
};

} // namespace twinvq
