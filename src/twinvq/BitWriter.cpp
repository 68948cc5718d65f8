/*
 * Packs bits most significant first into an accumulator that flushes each full byte, while bits_
 * counts every bit ever put, so padTo works to absolute stream positions and drainTo hands over
 * only whole bytes.
 */
#include "twinvq/BitWriter.h"

namespace twinvq {

void BitWriter::put(std::uint32_t value, int bits)
{
    for (int i = bits - 1; i >= 0; --i) {
        acc_ = (acc_ << 1) | ((value >> i) & 1u);
        if (++accBits_ == 8) {
            bytes_.push_back(std::uint8_t(acc_));
            acc_ = 0;
            accBits_ = 0;
        }
    }
    bits_ += std::uint64_t(bits);
}

void BitWriter::padTo(std::uint64_t totalBits)
{
    while (bits_ < totalBits) {
        const auto gap = totalBits - bits_;
        put(0, gap > 24 ? 24 : int(gap));
    }
}

void BitWriter::drainTo(std::vector<std::uint8_t>& out)
{
    out.insert(out.end(), bytes_.begin(), bytes_.end());
    bytes_.clear();
}

void BitWriter::finish(std::vector<std::uint8_t>& out)
{
    if (accBits_ > 0) {
        // Left-aligns the held bits: three held bits b2 b1 b0 become the byte b2 b1 b0 00000.
        bytes_.push_back(std::uint8_t(acc_ << (8 - accBits_)));
        acc_ = 0;
        accBits_ = 0;
    }
    drainTo(out);
}

} // namespace twinvq
