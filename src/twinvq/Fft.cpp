/*
 * An iterative radix-2 decimation-in-time FFT. The constructor builds the bit-reversal permutation
 * and the size/2 twiddles e^(-2*pi*i*k/size) once. forward reorders the data by that permutation,
 * then merges butterflies of length 2, 4 and so on up to size in place. Size must be a power of
 * two, or the reversed indices can exceed it.
 */
#include "twinvq/Fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace twinvq {

Fft::Fft(int size)
    : size_(size)
    , bitReverse_(std::size_t(size))
    , twiddle_(std::size_t(size / 2 > 0 ? size / 2 : 1))
{
    int bits = 0;
    while ((1 << bits) < size)
        ++bits;
    for (int i = 0; i < size; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        bitReverse_[std::size_t(i)] = r;
    }
    for (int i = 0; i < size / 2; ++i) {
        const double a = -2.0 * std::numbers::pi * i / size;
        twiddle_[std::size_t(i)] = {float(std::cos(a)), float(std::sin(a))};
    }
}

void Fft::forward(std::complex<float>* data) const
{
    for (int i = 0; i < size_; ++i) {
        const int r = bitReverse_[std::size_t(i)];
        if (r > i)
            std::swap(data[i], data[r]);
    }
    for (int len = 2; len <= size_; len <<= 1) {
        const int half = len / 2;
        // A stage of length len uses every (size/len)-th twiddle, e.g. size 8, len 4 uses twiddles
        // 0 and 2.
        const int stride = size_ / len;
        for (int start = 0; start < size_; start += len) {
            for (int k = 0; k < half; ++k) {
                const std::complex<float> t = twiddle_[std::size_t(k * stride)] * data[start + k + half];
                data[start + k + half] = data[start + k] - t;
                data[start + k] += t;
            }
        }
    }
}

} // namespace twinvq
