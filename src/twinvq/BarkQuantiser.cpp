#include "twinvq/BarkQuantiser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace twinvq {

namespace {
constexpr float kHistoryWeight[3] = {0.4f, 0.35f, 0.28f};
// Levels at or below zero invert or silence the band; judged as very low.
constexpr float kFloor = 0.02f;
}

BarkQuantiser::BarkQuantiser(const Dequantiser& dequantiser)
    : dequantiser_(dequantiser)
{
}

double BarkQuantiser::choose(int type, const float* logTarget, const float* history, bool useHistory,
    std::uint8_t* indices) const
{
    const FrameTypeSpec& t = dequantiser_.mode().types[std::size_t(type)];
    const int coefs = t.barkCoefs;
    const int rowLength = int(t.barkBands.size()) / coefs;
    const int rows = 1 << t.barkBits;
    const float weight = kHistoryWeight[type];
    double total = 0;
    for (int j = 0; j < coefs; ++j) {
        double best = std::numeric_limits<double>::max();
        for (int r = 0; r < rows; ++r) {
            double e = 0;
            for (int i = 0; i < rowLength; ++i) {
                const int idx = i * coefs + j;
                const float v = dequantiser_.barkValue(type, r, i);
                float st = useHistory ? float((1.0 - weight) * v + weight * history[idx] + 1.0) : v + 1.0f;
                if (st < -1.0f)
                    st = 1.0f;
                const double d = std::log(std::max(st, kFloor)) - logTarget[idx];
                e += t.barkBands[std::size_t(idx)] * d * d;
            }
            if (e < best) {
                best = e;
                indices[j] = std::uint8_t(r);
            }
        }
        total += best;
    }
    return total;
}

bool BarkQuantiser::quantise(int type, const float* target, const float* history, std::uint8_t* indices) const
{
    const FrameTypeSpec& t = dequantiser_.mode().types[std::size_t(type)];
    std::array<float, 40> logTarget{};
    for (std::size_t i = 0; i < t.barkBands.size(); ++i)
        logTarget[i] = std::log(std::max(target[i], kFloor));
    std::array<std::uint8_t, 4> plain{};
    std::array<std::uint8_t, 4> blended{};
    const double a = choose(type, logTarget.data(), history, false, plain.data());
    const double b = choose(type, logTarget.data(), history, true, blended.data());
    const bool useHistory = b < a;
    std::copy_n((useHistory ? blended : plain).begin(), t.barkCoefs, indices);
    return useHistory;
}

} // namespace twinvq
