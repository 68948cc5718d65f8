#pragma once

#include "twinvq/FrameLayout.h"
#include "twinvq/Tables.h"

#include <cstdint>
#include <span>

namespace twinvq {

// The decoder's reconstruction of the quantised fields, one function per
// field, used alike by the encoder's searches and by the decoder.
class Dequantiser {
public:
    Dequantiser(const ModeSpec& mode, const FrameLayout& layout, std::span<const Tables::PeakRounding> rounding);

    // Sum of the two codebooks' vectors, signed, placed by the interleave.
    void spectrum(int type, const std::uint8_t* coeffs, float* out) const;
    // The values of the peak component's shapes, all channels.
    void peakShape(const std::uint8_t* coeffs, float* out) const;
    // Gain per channel (long) or per channel and sub-block.
    void gains(int type, const std::uint8_t* gain, const std::uint8_t* subGain, float* out) const;
    static float longGain(int bits);
    static float shortGain(int bits, int subBits);
    // The bark-scale envelope of one sub-block times gain; updates history.
    void barkEnvelope(int type, const std::uint8_t* in, bool useHistory, float* history, float gain, float* out) const;
    // The value of one band before history, as history keeps it.
    float barkValue(int type, int index, int band) const;
    // LSPs in radians; updates history.
    void lsp(int first, const std::uint8_t* second, int historyIndex, float* lsp, float* history) const;
    // The spectrum positions of the peak shape's values, in order; their
    // count is returned (at most the shape's length).
    int peakPositions(int periodCoef, int* out) const;
    static constexpr int kMaxPeakShape = 60;
    // Adds the periodic peaks to a long frame's flattened spectrum.
    void addPeaks(int periodCoef, int gainCoef, const float* shape, float* spectrum) const;
    float peakGain(int gainCoef) const;
    int peakPeriod(int periodCoef) const;
    int peakWidth(int period) const;
    // Where the decoder puts peak number i of a period.
    int peakCentre(int period, int i) const;

    const ModeSpec& mode() const { return mode_; }
    const FrameLayout& layout() const { return layout_; }
    int peakStride() const { return peakStride_; }

private:
    const ModeSpec& mode_;
    const FrameLayout& layout_;
    std::span<const Tables::PeakRounding> rounding_;
    int peakStride_;
    int minPeriod_;
    int periodRange_;
};

} // namespace twinvq
