#pragma once

#include <cstdint>
#include <vector>

namespace twinvq {

// Packs fields most significant bit first, frames back to back with no
// byte alignment between them, as the decoder reads them.
class BitWriter {
public:
    void put(std::uint32_t value, int bits);
    // Zero bits up to the given total count of bits written.
    void padTo(std::uint64_t totalBits);
    std::uint64_t bitCount() const { return bits_; }
    // Appends the whole bytes written so far to out and forgets them.
    void drainTo(std::vector<std::uint8_t>& out);
    // Also the last partial byte, zero-padded; call once at the end.
    void finish(std::vector<std::uint8_t>& out);

private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t acc_ = 0;
    int accBits_ = 0;
    std::uint64_t bits_ = 0;
};

} // namespace twinvq
