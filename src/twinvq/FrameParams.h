#pragma once

#include <array>
#include <cstdint>

namespace twinvq {

// The fields of one frame as the decoder reads them. A spectrum index of
// seven bits carries its sign in bit 6.
struct FrameParams {
    static constexpr int maxChannels = 2;
    static constexpr int maxSubBlocks = 16;

    int windowType = 0;
    std::array<std::uint8_t, 1024> mainCoeffs{};
    std::array<std::uint8_t, 60> peakCoeffs{};
    std::array<std::uint8_t, maxChannels> gain{};
    std::array<std::uint8_t, maxChannels * maxSubBlocks> subGain{};
    std::array<std::array<std::array<std::uint8_t, 4>, maxSubBlocks>, maxChannels> bark{};
    std::array<std::array<std::uint8_t, maxSubBlocks>, maxChannels> barkUseHistory{};
    std::array<std::uint8_t, maxChannels> lspFirst{};
    std::array<std::array<std::uint8_t, 4>, maxChannels> lspSecond{};
    std::array<std::uint8_t, maxChannels> lspHistory{};
    std::array<int, maxChannels> peakPeriod{};
    std::array<int, maxChannels> peakGain{};
};

// Window type to frame type, and to the width of the window's first slope
// (0 long, 1 medium, 2 short).
constexpr std::array<int, 9> kFrameTypeOfWindow = {2, 2, 0, 2, 1, 2, 2, 1, 1};
constexpr std::array<int, 9> kSlopeOfWindow = {0, 0, 2, 2, 2, 1, 0, 1, 1};

// The window type of a frame of a type (0 short, 1 medium, 2 long) after a
// frame of another: its first slope no wider than the previous frame's last
// block.
constexpr int windowTypeAfter(int previous, int type)
{
    if (type == 0)
        return 2;
    if (type == 1)
        return previous == 0 ? 4 : 8;
    return previous == 0 ? 3 : (previous == 1 ? 5 : 0);
}

} // namespace twinvq
