#pragma once

#include "twinvq/Dct4.h"
#include "twinvq/ModeSpec.h"

#include <array>
#include <memory>
#include <vector>

namespace twinvq {

// The decoder's inverse transform, windows and overlap: spectra in, one
// frame of samples per channel out, with the decoder's stereo matrix.
class Synthesis {
public:
    Synthesis(const ModeSpec& mode, int channels);

    // The decoder's half inverse transform of one block of a frame type,
    // scaled as it scales it.
    void inverseHalf(int type, const float* in, float* out) const;
    // spectrum: channels x size, changed in place. out: size samples for
    // each channel, on the decoder's output scale (1.0 = full scale).
    void frame(int type, int windowType, float* spectrum, float* const* out);
    // The width of the slope before block j of a frame of a window type.
    int slopeWidth(int type, int windowType, int j) const;
    const std::vector<float>& window(int width) const;

private:
    void channel(int type, int windowType, const float* in, const float* prev, int ch);

    const ModeSpec& mode_;
    int channels_;
    std::array<std::unique_ptr<Dct4>, 3> dct_;
    std::array<float, 3> scale_{};
    std::array<int, 3> slopeSizes_{};
    std::array<std::vector<float>, 3> windows_;
    std::vector<float> current_;
    std::vector<float> previous_;
    mutable std::vector<float> work_;
    std::vector<float> halves_;
    int lastBlockPos_ = 0;
};

} // namespace twinvq
