#pragma once

#include "twinvq/Dequantiser.h"
#include "twinvq/Encoder.h"
#include "twinvq/FrameParams.h"
#include "twinvq/VectorSearch.h"

#include <vector>

namespace twinvq {

// The periodic peak component of long frames: a period, a shape for the
// peaks at its multiples and a gain per channel, taken where it lowers the
// weighted error of the flattened spectrum and left at its smallest where
// it does not.
class PeakSearch {
public:
    PeakSearch(const Dequantiser& dequantiser, Search search);

    // flat: channels x size, the spectrum divided by its LPC envelope;
    // weight: the error weight of each value. Fills the frame's peak fields
    // and adds the decoded peaks to peaks (channels x size, zeroed).
    void search(const float* flat, const float* weight, FrameParams& frame, float* peaks) const;

private:
    int bestPeriod(const float* flat, const float* weight) const;
    const int* where(int periodCoef) const { return table_.data() + periodCoef * length_; }
    void decode(const FrameParams& frame, float* peaks) const;
    double error(const float* flat, const float* weight, const float* peaks) const;

    const Dequantiser& dequantiser_;
    VectorSearch vectors_;
    int length_;
    int size_;
    float codebookRms_ = 1.0f;
    // The positions of every period's shape values, made once.
    std::vector<int> table_;
    std::vector<int> counts_;
    mutable std::vector<int> where_;
    mutable std::vector<float> energy_;
    mutable std::vector<float> target_;
    mutable std::vector<float> targetWeight_;
    mutable std::vector<float> shape_;
    mutable std::vector<float> trial_;
};

} // namespace twinvq
