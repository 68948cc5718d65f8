#pragma once

#include <complex>
#include <vector>

namespace twinvq {

// In-place radix-2 complex FFT of one fixed size, tables made once.
class Fft {
public:
    explicit Fft(int size);
    void forward(std::complex<float>* data) const;
    int size() const { return size_; }

private:
    int size_;
    std::vector<int> bitReverse_;
    std::vector<std::complex<float>> twiddle_;
};

} // namespace twinvq
