#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace twinvq {

class Tables;
struct StreamFormat;

enum FrameType { Short = 0, Medium = 1, Long = 2, Peak = 3 };

// What one frame type of a mode needs: its sub-blocks, the bark-scale
// envelope's bands and codebook, and the spectrum's two codebooks.
struct FrameTypeSpec {
    int subBlocks = 1;
    std::span<const std::uint16_t> barkBands;
    int barkCoefs = 1;      // indices per sub-block and channel
    int barkBits = 5;
    std::span<const std::int16_t> barkCodebook;
    std::span<const std::int16_t> cb0;
    std::span<const std::int16_t> cb1;
    int cbStride = 0;       // values per codebook row
};

// The decoder's parameters of one of the nine modes, with its tables.
struct ModeSpec {
    std::array<FrameTypeSpec, 3> types;
    int size = 0;           // samples per channel and frame
    int lspOrder = 0;
    std::span<const float> lspCodebook;
    int lspHistBits = 1;
    int lspFirstBits = 0;
    int lspSecondBits = 0;
    int lspSplit = 0;
    std::span<const std::int16_t> peakCodebook;
    int peakPeriodBits = 0;
    int peakShapeBits = 0;
    int peakShapeLength = 0;
    int peakGainBits = 0;
    int peakPeriodToWidth = 0;
    // The one mode whose peak width the decoder rounds differently.
    bool peakWidthRounded = false;
    int sampleRate = 0;
    int kbpsPerChannel = 0;

    int blockSize(int type) const { return size / types[type].subBlocks; }
    // Whether the format is one of the nine modes.
    static bool exists(const StreamFormat& format);
    // False when the format is not one of the nine modes.
    static bool make(const Tables& tables, const StreamFormat& format, ModeSpec& spec);
};

} // namespace twinvq
