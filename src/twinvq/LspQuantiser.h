#pragma once

#include "twinvq/Dequantiser.h"

#include <cstdint>

namespace twinvq {

// Chooses the LSP indices of one channel: a first-stage vector, split
// second-stage corrections and which of the two blends with the previous
// frame's LSPs the decoder applies, whichever lands closest to the target.
class LspQuantiser {
public:
    struct Choice {
        int first = 0;
        std::uint8_t second[4] = {};
        int history = 0;
        double error = 0;
    };

    explicit LspQuantiser(const Dequantiser& dequantiser);

    // target: radians. history: the decoder's LSP history, left unchanged;
    // decoded: what the decoder will make of the choice.
    Choice quantise(const float* target, const float* history, float* decoded) const;

private:
    void weights(const float* target, float* w) const;
    Choice tryHistory(int history, const float* target, const float* w, const float* past) const;

    const Dequantiser& dequantiser_;
};

} // namespace twinvq
