/*
 * Picks Bark-envelope codebook rows for a frame by comparing log levels with a target in a
 * band-weighted squared error. The constructor caches each frame type's codebook values from the
 * dequantiser, with their log levels for the plain case. quantise takes the log of the target and
 * runs choose twice: once plainly and once with each row blended with the weighted history. It
 * keeps the set with the lower total error and reports which one it used. Each coefficient j is
 * chosen on its own, over bands j, j+coefs, j+2*coefs and so on.
 */
#include "twinvq/BarkQuantiser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace twinvq {

namespace {
constexpr float kHistoryWeight[3] = {0.4f, 0.35f, 0.28f};
// A level's size is what counts: a negative one only turns the band's
// sign, which the spectrum's vectors carry anyway. Levels are judged down
// to this floor, below which a band is as good as silent.
constexpr float kFloor = 0.001f;

// A log good to a few thousandths, enough to rank codebook rows.
float quickLog(float x)
{
    // frexp gives x = f*2^e with f in [0.5, 1), so x = (1+m)*2^(e-1) and the log is (e-1)*ln 2
    // plus a polynomial for ln(1+m). For x = 3 this gives f = 0.75, e = 2 and m = 0.5.
    int e = 0;
    const float m = std::frexp(x, &e) * 2.0f - 1.0f;   // [0, 1)
    const float p = m * (0.9991150f + m * (-0.4899597f + m * (0.2856576f + m * (-0.1337390f + m * 0.0326240f))));
    return float(e - 1) * 0.69314718f + p;
}
}

BarkQuantiser::BarkQuantiser(const Dequantiser& dequantiser)
    : dequantiser_(dequantiser)
{
    for (int type = 0; type < 3; ++type) {
        const FrameTypeSpec& t = dequantiser.mode().types[std::size_t(type)];
        // A codebook row holds one value per band of a coefficient; for example 20 bands and 4
        // coefficients give rows of 5.
        const int rowLength = int(t.barkBands.size()) / t.barkCoefs;
        const int rows = 1 << t.barkBits;
        auto& values = values_[std::size_t(type)];
        auto& logs = plainLog_[std::size_t(type)];
        for (int r = 0; r < rows; ++r) {
            for (int i = 0; i < rowLength; ++i) {
                const float v = dequantiser.barkValue(type, r, i);
                float st = v + 1.0f;
                // The same rule choose applies to a blended level, so these logs are what the
                // blended path would give with zero weight, where st is v + 1.
                if (st < -1.0f)
                    st = 1.0f;
                values.push_back(v);
                logs.push_back(std::log(std::max(std::fabs(st), kFloor)));
            }
        }
    }
}

double BarkQuantiser::choose(int type, const float* logTarget, const float* history, bool useHistory,
    std::uint8_t* indices) const
{
    const FrameTypeSpec& t = dequantiser_.mode().types[std::size_t(type)];
    const int coefs = t.barkCoefs;
    const int rowLength = int(t.barkBands.size()) / coefs;
    const int rows = 1 << t.barkBits;
    const float weight = kHistoryWeight[type];
    const float* values = values_[std::size_t(type)].data();
    const float* plainLog = plainLog_[std::size_t(type)].data();
    double total = 0;
    for (int j = 0; j < coefs; ++j) {
        float past[40];
        // The history's share of each band is the same for every row, so it is worked out once per
        // coefficient.
        for (int i = 0; i < rowLength; ++i)
            past[i] = weight * history[i * coefs + j] + 1.0f;
        float best = std::numeric_limits<float>::max();
        for (int r = 0; r < rows; ++r) {
            const float* v = values + r * rowLength;
            float e = 0;
            for (int i = 0; i < rowLength; ++i) {
                const int idx = i * coefs + j;
                float level;
                if (useHistory) {
                    float st = (1.0f - weight) * v[i] + past[i];
                    if (st < -1.0f)
                        st = 1.0f;
                    level = quickLog(std::max(std::fabs(st), kFloor));
                } else {
                    level = plainLog[r * rowLength + i];
                }
                const float d = level - logTarget[idx];
                // Each band's squared log error counts as many times as its barkBands entry.
                e += float(t.barkBands[std::size_t(idx)]) * d * d;
            }
            // Strict less keeps the lowest-numbered row on ties.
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
    // History is used only when strictly better; a tie keeps the plain rows.
    const bool useHistory = b < a;
    // Only barkCoefs entries are copied out of the four-entry arrays.
    std::copy_n((useHistory ? blended : plain).begin(), t.barkCoefs, indices);
    return useHistory;
}

} // namespace twinvq
