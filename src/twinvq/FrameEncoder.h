#pragma once

#include "twinvq/Analysis.h"
#include "twinvq/BarkQuantiser.h"
#include "twinvq/Dequantiser.h"
#include "twinvq/Encoder.h"
#include "twinvq/FrameParams.h"
#include "twinvq/GainQuantiser.h"
#include "twinvq/LpcAnalysis.h"
#include "twinvq/LpcEnvelope.h"
#include "twinvq/LspQuantiser.h"
#include "twinvq/PeakSearch.h"
#include "twinvq/Synthesis.h"
#include "twinvq/VectorSearch.h"

#include <array>
#include <memory>
#include <vector>

namespace twinvq {

// One frame's fields from its samples: transform, LPC envelope, periodic
// peaks, bark envelope and gains, then the spectrum's vectors, keeping the
// histories exactly as the decoder will.
class FrameEncoder {
public:
    FrameEncoder(const ModeSpec& mode, const FrameLayout& layout, const Tables& tables, Search search);

    // x: per channel, the frame's first sample, with half a frame readable
    // either side. nextSlope: the width of the next frame's first slope.
    void encode(const float* const* x, int type, int windowType, int nextSlope, FrameParams& out);
    // The decoder's first slope width for a window type.
    int firstSlope(int windowType) const;

private:
    void transform(const float* const* x, int type, int windowType, int nextSlope);
    void envelope(int type, int ch, FrameParams& out);
    void levels(int type, int ch, FrameParams& out);

    const ModeSpec& mode_;
    const FrameLayout& layout_;
    Dequantiser dequantiser_;
    Synthesis synthesis_;
    Analysis analysis_;
    LpcEnvelope lpcEnvelope_;
    std::array<std::unique_ptr<LpcAnalysis>, 3> lpcAnalysis_;
    LspQuantiser lsp_;
    BarkQuantiser bark_;
    GainQuantiser gain_;
    PeakSearch peakSearch_;
    std::array<std::unique_ptr<VectorSearch>, 3> vectors_;
    std::array<float, 3> codebookRms_{};

    std::array<std::array<float, 20>, 2> lspHistory_{};
    std::array<std::array<std::array<float, 40>, 2>, 3> barkHistory_{};
    std::vector<float> spectrum_;   // channels x size
    std::vector<float> lpc_;        // channels x block
    std::vector<float> residual_;   // flattened, peaks removed
    std::vector<float> scale_;      // bark envelope times gain
    std::vector<float> target_;
    std::vector<float> weight_;
};

} // namespace twinvq
