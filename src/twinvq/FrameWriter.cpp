/*
 * Serialises one frame's fields into the bit writer in a fixed order: window type, spectrum vector
 * indices, bark coefficients and their history flags, gains and LSP indices. Long frames then add
 * the peak vectors with period and gain. The frame type and every width follow from the window
 * type, mode and layout, and the frame is padded to the layout's size.
 */
#include "twinvq/FrameWriter.h"

#include "twinvq/BitWriter.h"

namespace twinvq {

namespace {
// These widths must equal the ones FrameLayout counts in its side bits, or the vectors' bit budget
// won't match what is written.
constexpr int kWindowTypeBits = 4;
constexpr int kGainBits = 8;
constexpr int kSubGainBits = 5;
}

FrameWriter::FrameWriter(const ModeSpec& mode, const FrameLayout& layout)
    : mode_(mode)
    , layout_(layout)
{
}

void FrameWriter::vectors(const FrameLayout::Vectors& v, const std::uint8_t* coeffs, BitWriter& out) const
{
    // coeffs holds each vector's two indices side by side, the first codebook's and then the
    // second's. Each index uses its width before or after the change point.
    for (int i = 0; i < v.count; ++i) {
        out.put(coeffs[2 * i], v.indexBits(0, i));
        out.put(coeffs[2 * i + 1], v.indexBits(1, i));
    }
}

void FrameWriter::write(const FrameParams& f, BitWriter& out) const
{
    // Padding is measured from this frame's own start, so earlier output in the writer has no
    // effect on it.
    const std::uint64_t start = out.bitCount();
    const int type = kFrameTypeOfWindow[std::size_t(f.windowType)];
    const FrameTypeSpec& t = mode_.types[std::size_t(type)];
    const int channels = layout_.channels();
    out.put(std::uint32_t(f.windowType), kWindowTypeBits);
    vectors(layout_.vectors(type), f.mainCoeffs.data(), out);
    for (int c = 0; c < channels; ++c)
        for (int j = 0; j < t.subBlocks; ++j)
            for (int k = 0; k < t.barkCoefs; ++k)
                out.put(f.bark[std::size_t(c)][std::size_t(j)][std::size_t(k)], t.barkBits);
    for (int c = 0; c < channels; ++c)
        for (int j = 0; j < t.subBlocks; ++j)
            out.put(f.barkUseHistory[std::size_t(c)][std::size_t(j)], 1);
    for (int c = 0; c < channels; ++c) {
        out.put(f.gain[std::size_t(c)], kGainBits);
        // Long frames carry only the main gain for each channel. Other types add a sub-gain per
        // sub-block, stored channel by channel.
        if (type != Long) {
            for (int j = 0; j < t.subBlocks; ++j)
                out.put(f.subGain[std::size_t(c * t.subBlocks + j)], kSubGainBits);
        }
    }
    for (int c = 0; c < channels; ++c) {
        out.put(f.lspHistory[std::size_t(c)], mode_.lspHistBits);
        out.put(f.lspFirst[std::size_t(c)], mode_.lspFirstBits);
        for (int j = 0; j < mode_.lspSplit; ++j)
            out.put(f.lspSecond[std::size_t(c)][std::size_t(j)], mode_.lspSecondBits);
    }
    if (type == Long) {
        // Only long frames have a peak component, matching the side bits that FrameLayout charges
        // for it.
        vectors(layout_.vectors(Peak), f.peakCoeffs.data(), out);
        for (int c = 0; c < channels; ++c) {
            out.put(std::uint32_t(f.peakPeriod[std::size_t(c)]), mode_.peakPeriodBits);
            out.put(std::uint32_t(f.peakGain[std::size_t(c)]), mode_.peakGainBits);
        }
    }
    // Fills the rest of the frame up to frameBits after its start.
    out.padTo(start + std::uint64_t(layout_.frameBits()));
}

} // namespace twinvq
