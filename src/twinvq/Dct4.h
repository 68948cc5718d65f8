#pragma once

#include "twinvq/Fft.h"

#include <complex>
#include <vector>

namespace twinvq {

// The type-IV discrete cosine transform of one size, unscaled:
// out[k] = sum over n of in[n] cos(pi/M (n + 1/2)(k + 1/2)). It is its own
// inverse up to the factor 2/M.
class Dct4 {
public:
    explicit Dct4(int size);
    // in and out may be the same buffer.
    void transform(const float* in, float* out) const;
    int size() const { return size_; }

private:
    int size_;
    Fft fft_;
    std::vector<std::complex<float>> pre_;
    std::vector<std::complex<float>> post_;
    mutable std::vector<std::complex<float>> work_;
};

} // namespace twinvq
