#pragma once

#include "twinvq/Encoder.h"
#include "twinvq/FrameLayout.h"

#include <cstdint>
#include <span>
#include <vector>

namespace twinvq {

// Weighted interleaved vector quantisation: each vector of the layout is
// the signed sum of one row from each of two codebooks, chosen to minimise
// the weighted squared error against the target. The exhaustive search
// tries every pair; the fast one pairs the best few rows of each codebook
// on its own.
class VectorSearch {
public:
    VectorSearch(const FrameLayout::Vectors& vectors, std::span<const std::int16_t> cb0,
        std::span<const std::int16_t> cb1, int stride, Search search);

    // target and weight in spectrum order (the permutation's positions);
    // writes two indices per vector, signs in bit 6 where the index has 7 bits.
    // Returns the weighted error of the choice.
    double quantise(const float* target, const float* weight, std::uint8_t* coeffs) const;

    // Rows kept from each codebook before pairing, in the fast search.
    static constexpr int fastCandidates = 8;

private:
    double one(int i, const float* t, const float* w, int length, std::uint8_t* coeffs) const;

    const FrameLayout::Vectors& vectors_;
    std::span<const std::int16_t> cb0_;
    std::span<const std::int16_t> cb1_;
    int stride_;
    Search search_;
    mutable std::vector<float> t_;
    mutable std::vector<float> w_;
    mutable std::vector<float> corr0_, energy0_, corr1_, energy1_;
};

} // namespace twinvq
