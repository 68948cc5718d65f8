#pragma once

#include "twinvq/FrameLayout.h"
#include "twinvq/FrameParams.h"

namespace twinvq {

class BitWriter;

// Writes a frame's fields in the order and widths the decoder reads them,
// then pads the frame to its fixed size.
class FrameWriter {
public:
    FrameWriter(const ModeSpec& mode, const FrameLayout& layout);
    void write(const FrameParams& frame, BitWriter& out) const;

private:
    void vectors(const FrameLayout::Vectors& v, const std::uint8_t* coeffs, BitWriter& out) const;

    const ModeSpec& mode_;
    const FrameLayout& layout_;
};

} // namespace twinvq
