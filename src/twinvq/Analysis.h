#pragma once

#include "twinvq/Dct4.h"
#include "twinvq/ModeSpec.h"

#include <array>
#include <memory>
#include <vector>

namespace twinvq {

class Synthesis;

// The forward transform the decoder's synthesis inverts: each block's
// samples, folded at its two window slopes, into the spectrum that the
// decoder's inverse transform and overlap turn back into those samples.
class Analysis {
public:
    Analysis(const ModeSpec& mode, const Synthesis& synthesis, int channels);

    // x points at the block's first sample (its left boundary); the slopes
    // reach half their width either side of each boundary.
    void block(int type, const float* x, int leftSlope, int rightSlope, float* out) const;

private:
    const ModeSpec& mode_;
    const Synthesis& synthesis_;
    std::array<std::unique_ptr<Dct4>, 3> dct_;
    std::array<float, 3> factor_{};
    mutable std::vector<float> folded_;
};

} // namespace twinvq
