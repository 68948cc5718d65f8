#pragma once

#include "twinvq/Encoder.h"
#include "twinvq/FrameLayout.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace twinvq {

// Weighted interleaved vector quantisation: each vector of the layout is
// the signed sum of one row from each of two codebooks, chosen to minimise
// the weighted squared error against the target. The exhaustive search
// tries every pair; the fast one pairs only the few rows of each codebook
// that match best on their own, with every row of the other.
class VectorSearch {
public:
    VectorSearch(const FrameLayout::Vectors& vectors, std::span<const std::int16_t> cb0,
        std::span<const std::int16_t> cb1, int stride, Search search);

    // target and weight in spectrum order (the permutation's positions);
    // writes two indices per vector, signs in bit 6 where the index has 7 bits.
    // Returns the weighted error of the choice.
    double quantise(const float* target, const float* weight, std::uint8_t* coeffs) const;

    // Rows kept from each codebook before pairing, in the fast search.
    static constexpr int fastCandidates = 4;

private:
    struct Best;
    double one(int i, const float* t, const float* w, int length, std::uint8_t* coeffs) const;
    void rowTerms(int book, int rows, const float* t, const float* w, int length) const;
    void pairs(int a, const float* w, int length, int rows, bool swapped, Best& best) const;

    const FrameLayout::Vectors& vectors_;
    // Rows in turn, and transposed (value j of every row together, with
    // their squares), so that sums over all rows run over contiguous data.
    std::array<std::vector<float>, 2> rows_;
    std::array<std::vector<float>, 2> columns_;
    std::array<std::vector<float>, 2> squares_;
    int stride_;
    Search search_;
    mutable std::vector<float> t_;
    mutable std::vector<float> w_;
    mutable std::array<std::vector<float>, 2> corr_;
    mutable std::array<std::vector<float>, 2> energy_;
    mutable std::vector<float> weighted_;
    mutable std::vector<float> cross_;
    mutable bool signed0_ = false;
    mutable bool signed1_ = false;
};

} // namespace twinvq
