#pragma once

#include "twinvq/ModeSpec.h"

#include <array>
#include <vector>

namespace twinvq {

// The amplitude envelope the decoder derives from a frame's LSPs, computed
// as the decoder computes it: exactly at some points, interpolated between.
class LpcEnvelope {
public:
    explicit LpcEnvelope(const ModeSpec& mode);

    // lsp: radians, lspOrder values. out: one block's worth of values.
    void evaluate(const float* lsp, int type, float* out) const;

private:
    float at(const float* twoCos, float cosine) const;
    void halfOrInterpolate(int type, float* out, const float* twoCos, int size, int step, bool upper) const;
    void twoHalves(int type, const float* twoCos, float* out, int size, int step) const;
    float cosine(int type, int index, bool upper, int size) const;

    const ModeSpec& mode_;
    std::array<std::vector<float>, 3> cosTables_;
};

} // namespace twinvq
