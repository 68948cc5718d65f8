#pragma once

#include <array>
#include <vector>

namespace twinvq {

// Fits an all-pole model to a block's amplitude spectrum and gives its line
// spectral pairs, the form in which the decoder receives the envelope.
class LpcAnalysis {
public:
    LpcAnalysis(int order, int size);

    // amplitude: size values on the spectrum's grid. lsp: order values in
    // radians, ascending.
    void lsp(const float* amplitude, float* lsp) const;

private:
    void autocorrelation(const float* amplitude, double* r) const;
    static void levinson(const double* r, int order, double* a);
    void roots(const double* a, float* lsp) const;

    int order_;
    int size_;
    std::vector<float> cosines_;   // order+1 rows of size
    std::vector<double> lagWindow_;
    std::vector<double> grid_;     // cos of the search grid, 0 to pi
};

} // namespace twinvq
