/*
 * Chooses one channel's LSP indices by trying each of two history modes. For each mode, tryHistory
 * inverts the history blend to get a goal for the first two stages and keeps the four best
 * first-stage rows. For each of those rows it searches every second-stage part on its own. Each
 * candidate is then decoded through the dequantiser on a copy of the history and scored against
 * the target. quantise keeps the lowest-scoring choice and returns its decoded LSPs.
 */
#include "twinvq/LspQuantiser.h"

#include <algorithm>
#include <array>
#include <limits>

namespace twinvq {

namespace {
constexpr int kFirstCandidates = 4;
}

LspQuantiser::LspQuantiser(const Dequantiser& dequantiser)
    : dequantiser_(dequantiser)
{
}

// Closely spaced pairs mark the envelope's peaks, where an error costs most.
void LspQuantiser::weights(const float* t, float* w) const
{
    // Example: gaps of 0.05 below and 0.5 above give 20 + 2 = 22. Gaps under 0.01 count as 0.01,
    // and the end values measure from 0 and pi.
    const int n = dequantiser_.mode().lspOrder;
    for (int i = 0; i < n; ++i) {
        const float below = i == 0 ? t[0] : t[i] - t[i - 1];
        const float above = i == n - 1 ? 3.14159265f - t[i] : t[i + 1] - t[i];
        w[i] = 1.0f / std::max(below, 0.01f) + 1.0f / std::max(above, 0.01f);
    }
}

LspQuantiser::Choice LspQuantiser::tryHistory(int history, const float* target, const float* w, const float* past) const
{
    const ModeSpec& mode = dequantiser_.mode();
    const int n = mode.lspOrder;
    const float* cb = mode.lspCodebook.data();
    // The codebook holds the first stage's rows, then the second stage's, then one row of
    // per-value blend factors for each history mode.
    const float* cb2 = cb + (1 << mode.lspFirstBits) * n;
    const float* cb3 = cb2 + (1 << mode.lspSecondBits) * n;
    // What the first two stages must give for the blend to land on target.
    std::array<float, 20> goal{};
    for (int i = 0; i < n; ++i) {
        const float h = cb3[history * n + i];
        // goal satisfies h * past + (1 - h) * goal = target, value by value.
        goal[std::size_t(i)] = (target[i] - past[i] * h) / (1.0f - h);
    }
    const int rows1 = 1 << mode.lspFirstBits;
    // Holds every first-stage row, so lspFirstBits must be at most 6.
    std::array<std::pair<float, int>, 64> first{};
    for (int r = 0; r < rows1; ++r) {
        float e = 0;
        for (int i = 0; i < n; ++i) {
            const float d = goal[std::size_t(i)] - cb[r * n + i];
            e += w[i] * d * d;
        }
        first[std::size_t(r)] = {e, r};
    }
    const int keep = std::min(kFirstCandidates, rows1);
    // Pairs sort by error, with ties broken by row, so the keep lowest-error rows come first.
    std::partial_sort(first.begin(), first.begin() + keep, first.begin() + rows1);

    const int split = mode.lspSplit;
    // Part boundaries with lspOrder 20: four parts end at 4, 9, 14, 20, two parts at 9 and 20, and
    // three parts at 6, 13, 20.
    const int rounding[4] = {-2, split == 4 ? -2 : 1, split == 4 ? -2 : 1, 0};
    const int rows2 = 1 << mode.lspSecondBits;
    Choice best;
    best.error = std::numeric_limits<double>::max();
    for (int c = 0; c < keep; ++c) {
        Choice choice;
        choice.history = history;
        choice.first = first[std::size_t(c)].second;
        int j0 = 0;
        for (int s = 0; s < split; ++s) {
            const int end = ((s + 1) * n + rounding[s]) / split;
            float bestE = std::numeric_limits<float>::max();
            // The parts cover disjoint values, so each part's row is chosen without changing the
            // error of the other parts.
            for (int r = 0; r < rows2; ++r) {
                float e = 0;
                for (int j = j0; j < end; ++j) {
                    const float d = goal[std::size_t(j)] - cb[choice.first * n + j] - cb2[r * n + j];
                    e += w[j] * d * d;
                }
                if (e < bestE) {
                    bestE = e;
                    choice.second[s] = std::uint8_t(r);
                }
            }
            j0 = end;
        }
        std::array<float, 20> hist{};
        std::array<float, 20> decoded{};
        std::copy_n(past, n, hist.begin());
        // Scoring the decoded LSPs, not goal, accounts for everything the dequantiser does beyond
        // the two stages. The scratch copy leaves past as it was.
        dequantiser_.lsp(choice.first, choice.second, history, decoded.data(), hist.data());
        double e = 0;
        for (int i = 0; i < n; ++i) {
            const double d = decoded[std::size_t(i)] - target[i];
            e += w[i] * d * d;
        }
        choice.error = e;
        if (e < best.error)
            best = choice;
    }
    return best;
}

LspQuantiser::Choice LspQuantiser::quantise(const float* target, const float* history, float* decoded) const
{
    const int n = dequantiser_.mode().lspOrder;
    std::array<float, 20> w{};
    weights(target, w.data());
    // When the errors are equal, mode 0 is kept.
    Choice best = tryHistory(0, target, w.data(), history);
    const Choice other = tryHistory(1, target, w.data(), history);
    if (other.error < best.error)
        best = other;
    std::array<float, 20> hist{};
    std::copy_n(history, n, hist.begin());
    // Decodes the winner once more into decoded, again on a scratch copy, so history is left as it
    // was passed.
    dequantiser_.lsp(best.first, best.second, best.history, decoded, hist.data());
    return best;
}

} // namespace twinvq
