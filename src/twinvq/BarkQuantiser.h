#pragma once

#include "twinvq/Dequantiser.h"

#include <array>
#include <cstdint>
#include <vector>

namespace twinvq {

// Chooses a sub-block's bark-scale envelope: one codebook row for each
// interleaved set of bands, with or without the decoder's blend with the
// previous envelope of the same frame type, by the error in level (log).
class BarkQuantiser {
public:
    explicit BarkQuantiser(const Dequantiser& dequantiser);

    // target: one level per band (1.0 = flat). history: the decoder's, left
    // unchanged. Returns whether to use history; indices gets the rows.
    bool quantise(int type, const float* target, const float* history, std::uint8_t* indices) const;

private:
    double choose(int type, const float* logTarget, const float* history, bool useHistory,
        std::uint8_t* indices) const;

    const Dequantiser& dequantiser_;
    // Per frame type: each row's band values, and the log of the level each
    // gives without history.
    std::array<std::vector<float>, 3> values_;
    std::array<std::vector<float>, 3> plainLog_;
};

} // namespace twinvq
