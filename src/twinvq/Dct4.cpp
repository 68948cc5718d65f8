#include "twinvq/Dct4.h"

#include <cmath>
#include <numbers>

namespace twinvq {

Dct4::Dct4(int size)
    : size_(size)
    , fft_(size / 2)
    , pre_(std::size_t(size / 2))
    , post_(std::size_t(size / 2))
    , work_(std::size_t(size / 2))
{
    const double pi = std::numbers::pi;
    for (int n = 0; n < size / 2; ++n) {
        const double a = -pi * (4.0 * n + 1.0) / (4.0 * size);
        pre_[std::size_t(n)] = {float(std::cos(a)), float(std::sin(a))};
        const double b = -pi * n / size;
        post_[std::size_t(n)] = {float(std::cos(b)), float(std::sin(b))};
    }
}

// Pairs the even samples with the reversed odd ones into one complex
// sequence of half the length, so one half-size FFT does the work.
void Dct4::transform(const float* in, float* out) const
{
    const int m = size_;
    const int half = m / 2;
    for (int n = 0; n < half; ++n)
        work_[std::size_t(n)] = std::complex<float>(in[2 * n], in[m - 1 - 2 * n]) * pre_[std::size_t(n)];
    fft_.forward(work_.data());
    for (int k = 0; k < half; ++k) {
        const std::complex<float> v = work_[std::size_t(k)] * post_[std::size_t(k)];
        out[2 * k] = v.real();
        out[m - 1 - 2 * k] = -v.imag();
    }
}

} // namespace twinvq
