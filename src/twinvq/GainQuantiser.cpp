#include "twinvq/GainQuantiser.h"

#include "twinvq/Dequantiser.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace twinvq {

namespace {
int nearest(const float* logs, int count, float value)
{
    const float* it = std::lower_bound(logs, logs + count, value);
    int i = int(it - logs);
    if (i == count)
        return count - 1;
    if (i > 0 && value - logs[i - 1] < logs[i] - value)
        --i;
    return i;
}
}

GainQuantiser::GainQuantiser()
{
    for (int i = 0; i < 256; ++i) {
        longLog_[std::size_t(i)] = std::log(Dequantiser::longGain(i));
        // The short gain factors into main and sub parts: keep them apart.
        mainLog_[std::size_t(i)] = std::log(Dequantiser::shortGain(i, 0));
    }
    for (int s = 0; s < 32; ++s)
        subLog_[std::size_t(s)] = std::log(Dequantiser::shortGain(255, s)) - std::log(Dequantiser::shortGain(255, 0));
}

int GainQuantiser::longIndex(float gain) const
{
    return nearest(longLog_.data(), 256, std::log(std::max(gain, 1e-30f)));
}

// The sub-gains span less than the levels of a frame's sub-blocks can (a
// click beside silence): each level's miss counts by the sub-block's
// energy, so the main gain follows the loud blocks, whose errors are heard.
void GainQuantiser::shortIndices(const float* gains, int subBlocks, std::uint8_t& main, std::uint8_t* sub) const
{
    std::array<float, 16> logs{};
    std::array<float, 16> weights{};
    float loudest = 0;
    for (int j = 0; j < subBlocks; ++j)
        loudest = std::max(loudest, gains[j]);
    for (int j = 0; j < subBlocks; ++j) {
        logs[std::size_t(j)] = std::log(std::max(gains[j], 1e-30f));
        const float r = loudest > 0 ? gains[j] / loudest : 1.0f;
        weights[std::size_t(j)] = r * r + 1e-6f;
    }
    float best = std::numeric_limits<float>::max();
    for (int m = 0; m < 256; ++m) {
        float e = 0;
        for (int j = 0; j < subBlocks && e < best; ++j) {
            const int s = nearest(subLog_.data(), 32, logs[std::size_t(j)] - mainLog_[std::size_t(m)]);
            const float d = mainLog_[std::size_t(m)] + subLog_[std::size_t(s)] - logs[std::size_t(j)];
            e += weights[std::size_t(j)] * d * d;
        }
        if (e < best) {
            best = e;
            main = std::uint8_t(m);
        }
    }
    for (int j = 0; j < subBlocks; ++j)
        sub[j] = std::uint8_t(nearest(subLog_.data(), 32, logs[std::size_t(j)] - mainLog_[main]));
}

} // namespace twinvq
