#pragma once

#include <vector>

namespace twinvq {

// Picks a frame's type from how sharply its energy rises: a strong attack
// gets short blocks, a moderate one medium blocks, so the noise of the
// coded attack stays within a short stretch before it.
class TransientDetector {
public:
    // segment: the short block's length; size: the frame's.
    TransientDetector(int segment, int size);

    // x: per channel, pointing at the frame's first sample, with one frame
    // before it readable. Returns the frame type (0 short, 1 medium, 2 long).
    int decide(const float* const* x, int channels) const;

private:
    int segment_;
    int size_;
    mutable std::vector<float> energy_;
};

} // namespace twinvq
