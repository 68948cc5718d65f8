#include "twinvq/Analysis.h"

#include "twinvq/Synthesis.h"

#include <cmath>

namespace twinvq {

Analysis::Analysis(const ModeSpec& mode, const Synthesis& synthesis, int channels)
    : mode_(mode)
    , synthesis_(synthesis)
    , folded_(std::size_t(mode.size))
{
    const double norm = channels == 1 ? 2.0 : 1.0;
    for (int t = 0; t < 3; ++t) {
        const int m = mode.blockSize(t);
        dct_[std::size_t(t)] = std::make_unique<Dct4>(m);
        // Undoes the synthesis scale and the transform's own factor M/2.
        factor_[std::size_t(t)] = float(2.0 / m / (std::sqrt(norm / m) / (1 << 15)));
    }
}

// Each slope pairs the samples mirrored about its boundary and turns them
// by the window's angle, the inverse of the decoder's overlap.
void Analysis::block(int type, const float* x, int leftSlope, int rightSlope, float* out) const
{
    const int m = mode_.blockSize(type);
    float* h = folded_.data();
    const int left = leftSlope / 2;
    const int right = rightSlope / 2;
    const auto& wl = synthesis_.window(leftSlope);
    for (int b = 0; b < left; ++b)
        h[b] = -wl[std::size_t(left - 1 - b)] * x[-1 - b] + wl[std::size_t(left + b)] * x[b];
    for (int b = left; b < m - right; ++b)
        h[b] = x[b];
    const auto& wr = synthesis_.window(rightSlope);
    const float* g = x + m;
    for (int a = 0; a < right; ++a)
        h[m - right + a] = wr[std::size_t(rightSlope - 1 - a)] * g[a - right] + wr[std::size_t(a)] * g[right - 1 - a];
    const float f = factor_[std::size_t(type)];
    for (int n = 0; n < m; ++n)
        h[n] *= (n & 1) ? -f : f;
    dct_[std::size_t(type)]->transform(h, h);
    for (int k = 0; k < m / 2; ++k) {
        const float a = h[k];
        const float b = h[m - 1 - k];
        // X[M-1-k] = (-1)^k c[k]
        out[m - 1 - k] = (k & 1) ? -a : a;
        out[k] = ((m - 1 - k) & 1) ? -b : b;
    }
}

} // namespace twinvq
