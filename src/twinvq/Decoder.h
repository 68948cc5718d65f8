#pragma once

#include "twinvq/Dequantiser.h"
#include "twinvq/FrameParams.h"
#include "twinvq/LpcEnvelope.h"
#include "twinvq/Synthesis.h"

#include <array>
#include <vector>

namespace twinvq {

// The decoder: a frame's fields to its samples, keeping the history the
// next frame builds on. The encoder predicts with the same parts.
class Decoder {
public:
    Decoder(const ModeSpec& mode, const FrameLayout& layout, const Tables& tables);

    // The spectrum the fields describe, channels x size; updates history.
    void spectrum(const FrameParams& frame, float* out);
    // One frame of samples per channel (1.0 = full scale).
    void decode(const FrameParams& frame, float* const* out);

private:
    const ModeSpec& mode_;
    const FrameLayout& layout_;
    Dequantiser dequantiser_;
    LpcEnvelope lpc_;
    Synthesis synthesis_;
    std::array<std::array<float, 20>, 2> lspHistory_{};
    std::array<std::array<std::array<float, 40>, 2>, 3> barkHistory_{};
    std::vector<float> spectrum_;
    std::vector<float> envelope_;
};

} // namespace twinvq
