#pragma once

#include <array>
#include <cstdint>

namespace twinvq {

// The frame and sub-block gains on the decoder's mu-law scales, chosen
// nearest in level (log).
class GainQuantiser {
public:
    GainQuantiser();

    int longIndex(float gain) const;
    // One main gain for the channel, a sub-gain for each sub-block.
    void shortIndices(const float* gains, int subBlocks, std::uint8_t& main, std::uint8_t* sub) const;

private:
    std::array<float, 256> longLog_{};
    std::array<float, 256> mainLog_{};
    std::array<float, 32> subLog_{};
};

} // namespace twinvq
