/*
 * Chooses, for each vector of the layout, one row of each codebook and their signs so that their
 * weighted sum best matches the target. quantise gathers each vector's target and weights through
 * the permutation, and one fills corr_ and energy_ with rowTerms, then calls pairs, which scores
 * one row against every row of the other codebook and keeps the winner in a shared Best. With pa =
 * sum w·t·a, ea = sum w·a² and x = sum w·a·b, the error is sum w·t² + ea + eb − 2·s0·pa − 2·s1·pb
 * + 2·s0·s1·x, so each pair costs only its cross term. The scratch buffers and sign flags are
 * mutable members, so one object must not run two searches at once.
 */
#include "twinvq/VectorSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace twinvq {

namespace {
// Each codebook is held as 64 rows, zero beyond its data: the rows a 6-bit index reaches, a 7-bit
// index adding a sign bit.
constexpr int kRows = 64;
constexpr int kMaxStride = 32;

using Lanes = float __attribute__((vector_size(16)));
using LaneIndex = int __attribute__((vector_size(16)));

Lanes load(const float* p)
{
    Lanes v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

void store(float* p, Lanes v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

Lanes abs(Lanes v)
{
    return v < 0 ? -v : v;
}

// The position of the smallest of n values (n a multiple of four), four
// lanes at a time so the comparisons do not wait on each other.
int argMin(const float* v, int n)
{
    // Each lane keeps its own minimum with a strict <, so the earlier position wins ties within a
    // lane, and the last pass breaks ties across lanes by position too. For {3,1,4,1,5,9,2,6} the
    // lanes end at 3@0, 1@1, 2@6 and 1@3, and 1 is returned.
    Lanes best;
    __builtin_memcpy(&best, v, sizeof best);
    LaneIndex bestAt = {0, 1, 2, 3};
    LaneIndex at = bestAt;
    const LaneIndex four = {4, 4, 4, 4};
    for (int i = 4; i < n; i += 4) {
        Lanes x;
        __builtin_memcpy(&x, v + i, sizeof x);
        at += four;
        const LaneIndex less = x < best;
        best = less ? x : best;
        bestAt = less ? at : bestAt;
    }
    int found = bestAt[0];
    float value = best[0];
    for (int l = 1; l < 4; ++l) {
        if (best[l] < value || (best[l] == value && bestAt[l] < found)) {
            value = best[l];
            found = bestAt[l];
        }
    }
    return found;
}

// The rows that lower the error most on their own: by -2|p| + q when the
// sign is free, -2p + q otherwise.
int bestRows(const float* corr, const float* energy, int rows, bool signed_, int keep, int* out)
{
    // Adding row c alone with sign s changes the error by q − 2·s·p, so the better sign gives q −
    // 2|p|, and lower is better.
    std::array<float, kRows> score{};
    for (int r = 0; r < rows; ++r)
        score[std::size_t(r)] = energy[r] - 2 * (signed_ ? std::fabs(corr[r]) : corr[r]);
    keep = std::min(keep, rows);
    for (int k = 0; k < keep; ++k) {
        out[k] = argMin(score.data(), rows);
        // The largest float keeps a taken row from being picked again.
        score[std::size_t(out[k])] = std::numeric_limits<float>::max();
    }
    return keep;
}
}

// The smallest error change so far, without sum w·t², with its rows and signs (+1 or −1) in
// codebook order; it starts at the largest float, so the first finite score replaces it.
struct VectorSearch::Best {
    float error = std::numeric_limits<float>::max();
    int a = 0;
    int b = 0;
    int s0 = 1;
    int s1 = 1;
};

VectorSearch::VectorSearch(const FrameLayout::Vectors& vectors, std::span<const std::int16_t> cb0,
    std::span<const std::int16_t> cb1, int stride, Search search)
    : vectors_(vectors)
    , stride_(stride)
    , search_(search)
    , t_(std::size_t(stride))
    , w_(std::size_t(stride))
    , weighted_(kMaxStride)
    , cross_(kRows)
{
    const std::array<std::span<const std::int16_t>, 2> books = {cb0, cb1};
    for (std::size_t b = 0; b < 2; ++b) {
        rows_[b].assign(books[b].begin(), books[b].end());
        rows_[b].resize(std::size_t(kRows * stride), 0.0f);
        columns_[b].resize(std::size_t(kRows * stride));
        squares_[b].resize(std::size_t(kRows * stride));
        for (int r = 0; r < kRows; ++r) {
            for (int j = 0; j < stride; ++j) {
                const float v = rows_[b][std::size_t(r * stride + j)];
                // Value j of row r lands at j·64 + r, so the same value of consecutive rows is
                // contiguous for the four-lane loads.
                columns_[b][std::size_t(j * kRows + r)] = v;
                squares_[b][std::size_t(j * kRows + r)] = v * v;
            }
        }
        corr_[b].resize(kRows);
        energy_[b].resize(kRows);
    }
}

double VectorSearch::quantise(const float* target, const float* weight, std::uint8_t* coeffs) const
{
    double total = 0;
    int pos = 0;
    for (int i = 0; i < vectors_.count; ++i) {
        const int length = vectors_.vectorLength(i);
        for (int j = 0; j < length; ++j) {
            // Consecutive vectors take consecutive runs of the permutation, so pos advances by
            // each length.
            const int p = vectors_.permutation[std::size_t(pos + j)];
            t_[std::size_t(j)] = target[p];
            w_[std::size_t(j)] = weight[p];
        }
        total += one(i, t_.data(), w_.data(), length, coeffs + 2 * i);
        pos += length;
    }
    return total;
}

// Correlation with the target and weighted energy of every row at once,
// sixteen rows held in registers while the values go by.
void VectorSearch::rowTerms(int book, int rows, const float* t, const float* w, int length) const
{
    float* corr = corr_[std::size_t(book)].data();
    float* energy = energy_[std::size_t(book)].data();
    const float* columns = columns_[std::size_t(book)].data();
    const float* squares = squares_[std::size_t(book)].data();
    for (int r = 0; r < rows; r += 8) {
        Lanes p0 = {}, p1 = {}, q0 = {}, q1 = {};
        const float* c = columns + r;
        const float* c2 = squares + r;
        for (int j = 0; j < length; ++j, c += kRows, c2 += kRows) {
            const float wt = w[j] * t[j];
            const Lanes vt = {wt, wt, wt, wt};
            const Lanes vw = {w[j], w[j], w[j], w[j]};
            p0 += vt * load(c);
            p1 += vt * load(c + 4);
            q0 += vw * load(c2);
            q1 += vw * load(c2 + 4);
        }
        store(corr + r, p0);
        store(corr + r + 4, p1);
        store(energy + r, q0);
        store(energy + r + 4, q1);
    }
}

// Row a of one codebook against every row of the other; swapped when a is
// a row of the second codebook. Signs are chosen in closed form: with the
// first sign s, the best second sign makes its terms -2|p1 - s x|.
void VectorSearch::pairs(int a, const float* w, int length, int rows, bool swapped, Best& best) const
{
    const std::size_t mine = swapped ? 1 : 0;
    const std::size_t theirs = 1 - mine;
    const float* ca = rows_[mine].data() + a * stride_;
    // wa is row a times the weights, so each cross term costs one multiply-add per value.
    float* wa = weighted_.data();
    for (int j = 0; j < length; ++j)
        wa[j] = w[j] * ca[j];
    float* cross = cross_.data();
    const float* columns = columns_[theirs].data();
    for (int r = 0; r < rows; r += 16) {
        Lanes x0 = {}, x1 = {}, x2 = {}, x3 = {};
        const float* c = columns + r;
        for (int j = 0; j < length; ++j, c += kRows) {
            const Lanes v = {wa[j], wa[j], wa[j], wa[j]};
            x0 += v * load(c);
            x1 += v * load(c + 4);
            x2 += v * load(c + 8);
            x3 += v * load(c + 12);
        }
        store(cross + r, x0);
        store(cross + r + 4, x1);
        store(cross + r + 8, x2);
        store(cross + r + 12, x3);
    }
    const bool signedMine = swapped ? signed1_ : signed0_;
    const bool signedTheirs = swapped ? signed0_ : signed1_;
    const float pa = corr_[mine][std::size_t(a)];
    const float ea = energy_[mine][std::size_t(a)];
    const float* p = corr_[theirs].data();
    const float* e = energy_[theirs].data();
    // The error of each pairing, and the smallest, four lanes at a time.
    Lanes bestLane = {best.error, best.error, best.error, best.error};
    // Lanes start at the best error so far and at −1, so a lane records only a row that beats it;
    // −1 marks a lane that found none.
    LaneIndex bestAt = {-1, -1, -1, -1};
    LaneIndex at = {0, 1, 2, 3};
    const LaneIndex four = {4, 4, 4, 4};
    const Lanes base = {ea - 2 * pa, ea - 2 * pa, ea - 2 * pa, ea - 2 * pa};
    const Lanes baseMinus = {ea + 2 * pa, ea + 2 * pa, ea + 2 * pa, ea + 2 * pa};
    const Lanes two = {2, 2, 2, 2};
    for (int r = 0; r < rows; r += 4, at += four) {
        Lanes pr, xr, er;
        __builtin_memcpy(&pr, p + r, sizeof pr);
        __builtin_memcpy(&xr, cross + r, sizeof xr);
        __builtin_memcpy(&er, e + r, sizeof er);
        Lanes d = pr - xr;
        // With s0 = +1 the change is er + ea − 2pa − 2·s1·(pr − x), and a free s1 makes that −2|pr
        // − x|. For pr = 3 and x = 1 this gives −4, while s0 = −1 uses pr + x and gives −8.
        Lanes value = er + base - two * (signedTheirs ? abs(d) : d);
        if (signedMine) {
            const Lanes s = pr + xr;
            const Lanes other = er + baseMinus - two * (signedTheirs ? abs(s) : s);
            value = other < value ? other : value;
        }
        const LaneIndex less = value < bestLane;
        bestLane = less ? value : bestLane;
        bestAt = less ? at : bestAt;
    }
    int bestRow = -1;
    for (int l = 0; l < 4; ++l) {
        // A pair equal to the incoming best never replaces it, so earlier calls keep ties; among
        // improving lanes the lower row wins ties.
        if (bestAt[l] >= 0 && (bestLane[l] < best.error || (bestLane[l] == best.error && bestAt[l] < bestRow))) {
            best.error = bestLane[l];
            bestRow = bestAt[l];
        }
    }
    if (bestRow < 0)
        return;
    // Recover the signs of the winning pair.
    const float pr = p[bestRow];
    const float x = cross[bestRow];
    int sMine = 1;
    if (signedMine) {
        const float plus = signedTheirs ? -2 * std::fabs(pr - x) : -2 * (pr - x);
        const float minus = signedTheirs ? -2 * std::fabs(pr + x) : -2 * (pr + x);
        sMine = (-2 * pa + plus) <= (2 * pa + minus) ? 1 : -1;
    }
    // A tie keeps s0 at +1 above, and here a zero pr − s·x counts as positive.
    const int sTheirs = signedTheirs ? ((pr - float(sMine) * x) >= 0 ? 1 : -1) : 1;
    // In swapped calls a is a codebook-1 row, so rows and signs are mapped back to codebook order.
    best.a = swapped ? bestRow : a;
    best.b = swapped ? a : bestRow;
    best.s0 = swapped ? sTheirs : sMine;
    best.s1 = swapped ? sMine : sTheirs;
}

double VectorSearch::one(int i, const float* t, const float* w, int length, std::uint8_t* coeffs) const
{
    const int bits0 = vectors_.indexBits(0, i);
    const int bits1 = vectors_.indexBits(1, i);
    // A 7-bit index is signed: six bits pick one of 64 rows and bit 6 is the sign.
    signed0_ = bits0 == 7;
    signed1_ = bits1 == 7;
    const int rows0 = 1 << std::min(bits0, 6);
    const int rows1 = 1 << std::min(bits1, 6);
    // pairs reads corr_ and energy_ of both codebooks, so both must be filled first.
    rowTerms(0, rows0, t, w, length);
    rowTerms(1, rows1, t, w, length);

    Best best;
    if (search_ == Search::Exhaustive) {
        for (int a = 0; a < rows0; ++a)
            pairs(a, w, length, rows1, false, best);
    } else {
        // The best candidates of codebook 0 meet all of codebook 1, then those of codebook 1 meet
        // all of codebook 0, both updating one Best.
        std::array<int, kRows> cand{};
        const int n0 = bestRows(corr_[0].data(), energy_[0].data(), rows0, signed0_, fastCandidates, cand.data());
        for (int x = 0; x < n0; ++x)
            pairs(cand[std::size_t(x)], w, length, rows1, false, best);
        const int n1 = bestRows(corr_[1].data(), energy_[1].data(), rows1, signed1_, fastCandidates, cand.data());
        for (int x = 0; x < n1; ++x)
            pairs(cand[std::size_t(x)], w, length, rows0, true, best);
    }
    coeffs[0] = std::uint8_t(best.a | (signed0_ && best.s0 < 0 ? 0x40 : 0));
    coeffs[1] = std::uint8_t(best.b | (signed1_ && best.s1 < 0 ? 0x40 : 0));
    double base = 0;
    for (int j = 0; j < length; ++j)
        base += double(w[j]) * t[j] * t[j];
    // Adding sum w·t² turns the best change into the full weighted error, sum w·(t − s0·a −
    // s1·b)².
    return base + double(best.error);
}

} // namespace twinvq
