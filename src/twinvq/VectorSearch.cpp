#include "twinvq/VectorSearch.h"

#include <algorithm>
#include <array>
#include <limits>

namespace twinvq {

namespace {
constexpr int kMaxRows = 64;

// Correlation with the target and weighted energy of each row.
void rowTerms(const std::int16_t* cb, int rows, int stride, const float* t, const float* w, int length, float* corr,
    float* energy)
{
    for (int r = 0; r < rows; ++r) {
        const std::int16_t* c = cb + r * stride;
        float p = 0;
        float q = 0;
        for (int j = 0; j < length; ++j) {
            const float wc = w[j] * float(c[j]);
            p += wc * t[j];
            q += wc * float(c[j]);
        }
        corr[r] = p;
        energy[r] = q;
    }
}

// The best rows on their own: error change -2|p| + q when signs are free,
// -2p + q otherwise.
int bestRows(const float* corr, const float* energy, int rows, bool signed_, int keep, int* out)
{
    std::array<float, kMaxRows> score{};
    std::array<int, kMaxRows> order{};
    for (int r = 0; r < rows; ++r) {
        score[std::size_t(r)] = energy[r] - 2 * (signed_ ? std::abs(corr[r]) : corr[r]);
        order[std::size_t(r)] = r;
    }
    keep = std::min(keep, rows);
    std::partial_sort(order.begin(), order.begin() + keep, order.begin() + rows,
        [&](int a, int b) { return score[std::size_t(a)] < score[std::size_t(b)]; });
    std::copy_n(order.begin(), keep, out);
    return keep;
}
}

VectorSearch::VectorSearch(const FrameLayout::Vectors& vectors, std::span<const std::int16_t> cb0,
    std::span<const std::int16_t> cb1, int stride, Search search)
    : vectors_(vectors)
    , cb0_(cb0)
    , cb1_(cb1)
    , stride_(stride)
    , search_(search)
    , t_(std::size_t(stride))
    , w_(std::size_t(stride))
    , corr0_(kMaxRows)
    , energy0_(kMaxRows)
    , corr1_(kMaxRows)
    , energy1_(kMaxRows)
{
}

double VectorSearch::quantise(const float* target, const float* weight, std::uint8_t* coeffs) const
{
    double total = 0;
    int pos = 0;
    for (int i = 0; i < vectors_.count; ++i) {
        const int length = vectors_.vectorLength(i);
        for (int j = 0; j < length; ++j) {
            const int p = vectors_.permutation[std::size_t(pos + j)];
            t_[std::size_t(j)] = target[p];
            w_[std::size_t(j)] = weight[p];
        }
        total += one(i, t_.data(), w_.data(), length, coeffs + 2 * i);
        pos += length;
    }
    return total;
}

double VectorSearch::one(int i, const float* t, const float* w, int length, std::uint8_t* coeffs) const
{
    const int bits0 = vectors_.indexBits(0, i);
    const int bits1 = vectors_.indexBits(1, i);
    const bool signed0 = bits0 == 7;
    const bool signed1 = bits1 == 7;
    const int rows0 = 1 << std::min(bits0, 6);
    const int rows1 = 1 << std::min(bits1, 6);
    rowTerms(cb0_.data(), rows0, stride_, t, w, length, corr0_.data(), energy0_.data());
    rowTerms(cb1_.data(), rows1, stride_, t, w, length, corr1_.data(), energy1_.data());

    std::array<int, kMaxRows> cand0{};
    std::array<int, kMaxRows> cand1{};
    int n0 = rows0;
    int n1 = rows1;
    if (search_ == Search::Fast) {
        n0 = bestRows(corr0_.data(), energy0_.data(), rows0, signed0, fastCandidates, cand0.data());
        n1 = bestRows(corr1_.data(), energy1_.data(), rows1, signed1, fastCandidates, cand1.data());
    } else {
        for (int r = 0; r < rows0; ++r)
            cand0[std::size_t(r)] = r;
        for (int r = 0; r < rows1; ++r)
            cand1[std::size_t(r)] = r;
    }

    float best = std::numeric_limits<float>::max();
    int bestA = 0, bestB = 0, bestS0 = 1, bestS1 = 1;
    for (int x = 0; x < n0; ++x) {
        const int a = cand0[std::size_t(x)];
        const std::int16_t* ca = cb0_.data() + a * stride_;
        // Weighted row a, so each pair costs one dot product.
        float wa[32];
        for (int j = 0; j < length; ++j)
            wa[j] = w[j] * float(ca[j]);
        for (int y = 0; y < n1; ++y) {
            const int b = cand1[std::size_t(y)];
            const std::int16_t* cb = cb1_.data() + b * stride_;
            float cross = 0;
            for (int j = 0; j < length; ++j)
                cross += wa[j] * float(cb[j]);
            const float base = energy0_[std::size_t(a)] + energy1_[std::size_t(b)];
            for (int s0 = 1; s0 >= (signed0 ? -1 : 1); s0 -= 2) {
                for (int s1 = 1; s1 >= (signed1 ? -1 : 1); s1 -= 2) {
                    const float e = base - 2 * float(s0) * corr0_[std::size_t(a)] - 2 * float(s1) * corr1_[std::size_t(b)]
                        + 2 * float(s0 * s1) * cross;
                    if (e < best) {
                        best = e;
                        bestA = a;
                        bestB = b;
                        bestS0 = s0;
                        bestS1 = s1;
                    }
                }
            }
        }
    }
    coeffs[0] = std::uint8_t(bestA | (signed0 && bestS0 < 0 ? 0x40 : 0));
    coeffs[1] = std::uint8_t(bestB | (signed1 && bestS1 < 0 ? 0x40 : 0));
    double base = 0;
    for (int j = 0; j < length; ++j)
        base += double(w[j]) * t[j] * t[j];
    return base + double(best);
}

} // namespace twinvq
