/*
 * Derives a frame's size in bits and the layout of its vector indices from the mode and channel
 * count. The constructor takes each frame type's side information from the frame size, cuts the
 * bits left into vectors of at most 14 bits, each two codebook indices, and shares the values
 * among those vectors. build then maps each vector value to a spectrum position. The peak
 * component gets the same treatment from its own bit and length budgets.
 */
#include "twinvq/FrameLayout.h"

namespace twinvq {

namespace {
constexpr int kWindowTypeBits = 4;
constexpr int kGainBits = 8;
constexpr int kSubGainBits = 5;

// Splits total into count parts differing by one at most: the larger part
// first, for the returned number of parts.
void split(int total, int count, std::array<int, 2>& sizes, int& change)
{
    // Example: total 100 and count 8 give up 13 and change 8 - (104 - 100) = 4, so four parts of
    // 13 and then four of 12. When count divides total, both sizes are equal and change is count.
    const int up = (total + count - 1) / count;
    sizes = {up, total / count};
    change = count - (up * count - total);
}
}

// The product is formed in 64 bits before the division, so large rates don't overflow, and the
// result truncates. Example: 8 kbps, one channel and 512 samples at 8000 Hz give 512 bits.
FrameLayout::FrameLayout(const ModeSpec& mode, int channels)
    : channels_(channels)
    , frameBits_(int(std::int64_t(mode.kbpsPerChannel) * channels * 1000 * mode.size / mode.sampleRate))
{
    const int lspBits = channels * (mode.lspHistBits + mode.lspFirstBits + mode.lspSplit * mode.lspSecondBits);
    const int peakBits = channels * (mode.peakGainBits + mode.peakShapeBits + mode.peakPeriodBits);
    // Each channel's bark coefficients plus one bit, the history flag that the writer puts out per
    // sub-block.
    std::array<int, 3> barkBits{};
    for (int t = 0; t < 3; ++t)
        barkBits[t] = channels * (mode.types[t].barkCoefs * mode.types[t].barkBits + 1);
    std::array<int, 3> sideBits{};
    // Only long frames carry the peak component. The other types repeat the bark fields and a
    // 5-bit sub-gain for each sub-block.
    sideBits[Long] = barkBits[Long] + lspBits + peakBits + kWindowTypeBits + channels * kGainBits;
    for (int t = 0; t < 2; ++t)
        sideBits[t] = lspBits + channels * kGainBits + kWindowTypeBits
            + mode.types[t].subBlocks * (barkBits[t] + channels * kSubGainBits);

    for (int t = 0; t < 4; ++t) {
        Vectors& v = vectors_[t];
        // Peak is index 3, past the end of sideBits, so it uses its own budget and never reads the
        // side bits.
        const int bitSize = t == Peak ? channels * mode.peakShapeBits : frameBits_ - sideBits[t];
        const int values = t == Peak ? channels * mode.peakShapeLength : channels * mode.size;
        // Rounding up keeps every vector within 14 bits. Example: 1000 bits give 72 vectors, 64 of
        // 14 bits and 8 of 13.
        v.count = (bitSize + 13) / 14;
        std::array<int, 2> perVector{};
        split(bitSize, v.count, perVector, v.bitsChange);
        for (int part = 0; part < 2; ++part) {
            // The first index takes the odd bit, so 13 bits become 7 and 6.
            v.bits[0][part] = (perVector[part] + 1) / 2;
            v.bits[1][part] = perVector[part] / 2;
        }
        split(values, v.count, v.length, v.lengthChange);
        build(mode, t);
    }
}

// Values are dealt out to the vectors column by column, each row of the
// matrix rotated by an amount depending on the row, then spread over the
// blocks (channels and sub-blocks) in turn.
void FrameLayout::build(const ModeSpec& mode, int type)
{
    Vectors& v = vectors_[type];
    const int blocks = type == Peak ? channels_ : channels_ * mode.types[type].subBlocks;
    const int blockSize = type == Peak ? mode.peakShapeLength : mode.size / mode.types[type].subBlocks;
    const int total = blocks * blockSize;
    // rows is a length[0] by count matrix. Entry (i, j) is the i-th value of vector j, before
    // block spreading.
    std::vector<std::int16_t> rows(std::size_t(v.length[0]) * std::size_t(v.count), 0);
    for (int i = 0; i < v.length[0]; ++i) {
        int shift = 0;
        // No rotation is applied on a single block, when the count doesn't suit the type's
        // rotation, or on row length[1], which only the longer vectors reach.
        const bool plain = blocks == 1 || (type == Long && v.count % blocks) || (type != Long && (v.count & 1))
            || i == v.length[1];
        if (!plain)
            shift = type == Long ? i : i * i;
        // The bound skips cells past total, and those lie only in that last row.
        for (int j = 0; j < v.count && j + v.count * i < total; ++j)
            rows[std::size_t(i * v.count + j)] = std::int16_t(i * v.count + (j + shift) % v.count);
    }
    v.permutation.assign(std::size_t(total), 0);
    int next = 0;
    // Read column by column, the matrix gives each vector's values in turn, the longer vectors
    // first.
    for (int i = 0; i < v.count; ++i) {
        for (int j = 0; j < v.length[i >= v.lengthChange]; ++j)
            v.permutation[std::size_t(next++)] = rows[std::size_t(j * v.count + i)];
    }
    // Flat index p goes to block p % blocks at offset p / blocks, so consecutive values alternate
    // blocks. With two blocks of 256, indices 0, 1, 2 map to 0, 256, 1.
    for (auto& p : v.permutation)
        p = std::int16_t(blockSize * (p % blocks) + p / blocks);
}

} // namespace twinvq
