#include "twinvq/TransientDetector.h"

#include "twinvq/ModeSpec.h"

#include <algorithm>

namespace twinvq {

namespace {
constexpr float kShortRatio = 12.0f;   // about 11 dB in one short block
constexpr float kMediumRatio = 5.0f;   // about 7 dB
constexpr float kSilence = 1e-7f;      // mean square of a -70 dBFS signal
}

TransientDetector::TransientDetector(int segment, int size)
    : segment_(segment)
    , size_(size)
    , energy_(std::size_t(2 * size / segment))
{
}

int TransientDetector::decide(const float* const* x, int channels) const
{
    const int count = 2 * size_ / segment_;
    for (int s = 0; s < count; ++s) {
        float e = 0;
        for (int c = 0; c < channels; ++c) {
            // A first difference: the attack's highs stand out from the
            // steady lows that would mask it.
            const float* p = x[c] - size_ + s * segment_;
            for (int i = 0; i < segment_; ++i) {
                const float d = p[i] - p[i - 1];
                e += d * d;
            }
        }
        energy_[std::size_t(s)] = e / float(segment_ * channels);
    }
    const int half = count / 2;
    float worst = 0;
    for (int s = half; s < count; ++s) {
        float before = 0;
        for (int b = s - half; b < s; ++b)
            before = std::max(before, energy_[std::size_t(b)]);
        const float e = energy_[std::size_t(s)];
        if (e < kSilence)
            continue;
        worst = std::max(worst, e / std::max(before, kSilence));
    }
    if (worst > kShortRatio)
        return Short;
    if (worst > kMediumRatio)
        return Medium;
    return Long;
}

} // namespace twinvq
