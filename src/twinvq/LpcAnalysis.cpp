#include "twinvq/LpcAnalysis.h"

#include <cmath>
#include <numbers>

namespace twinvq {

namespace {
constexpr int kMaxOrder = 20;
constexpr int kGrid = 1024;
}

LpcAnalysis::LpcAnalysis(int order, int size)
    : order_(order)
    , size_(size)
    , cosines_(std::size_t((order + 1) * size))
    , lagWindow_(std::size_t(order + 1))
    , grid_(kGrid + 1)
{
    for (int g = 0; g <= kGrid; ++g)
        grid_[std::size_t(g)] = std::cos(std::numbers::pi * g / kGrid);
    for (int k = 0; k <= order; ++k) {
        for (int i = 0; i < size; ++i)
            cosines_[std::size_t(k * size + i)] = float(std::cos(std::numbers::pi * (i + 0.5) * k / size));
        // A slight widening of the model's peaks keeps the envelope smooth
        // where a single strong partial would make it spike.
        const double x = 0.01 * k;
        lagWindow_[std::size_t(k)] = std::exp(-0.5 * x * x);
    }
}

void LpcAnalysis::autocorrelation(const float* amplitude, double* r) const
{
    for (int k = 0; k <= order_; ++k) {
        const float* c = cosines_.data() + k * size_;
        // Eight partial sums: the loop runs in vector lanes, and float is
        // ample for a model of the envelope.
        float part[8] = {};
        for (int i = 0; i < size_; i += 8)
            for (int l = 0; l < 8; ++l)
                part[l] += amplitude[i + l] * c[i + l];
        double sum = 0;
        for (float p : part)
            sum += p;
        r[k] = sum * lagWindow_[std::size_t(k)];
    }
    r[0] = r[0] * 1.0001 + 1e-9;
}

void LpcAnalysis::levinson(const double* r, int order, double* a)
{
    std::array<double, kMaxOrder + 1> tmp{};
    a[0] = 1.0;
    for (int i = 1; i <= order; ++i)
        a[i] = 0.0;
    double err = r[0];
    for (int i = 1; i <= order; ++i) {
        double acc = r[i];
        for (int j = 1; j < i; ++j)
            acc += a[j] * r[i - j];
        const double k = err > 0 ? -acc / err : 0.0;
        for (int j = 1; j < i; ++j)
            tmp[std::size_t(j)] = a[j] + k * a[i - j];
        for (int j = 1; j < i; ++j)
            a[j] = tmp[std::size_t(j)];
        a[i] = k;
        err *= (1 - k * k);
        if (err <= 0)
            err = 1e-12;
    }
}

// The sum and difference polynomials, their trivial zeros at 0 and pi
// divided out, are sums of cosines: evaluated as Chebyshev series in
// x = cos w, their zeros found by sign changes on a grid and bisection.
// They interleave, the sum polynomial's first.
void LpcAnalysis::roots(const double* a, float* lsp) const
{
    const int p = order_;
    const int half = p / 2;
    std::array<double, kMaxOrder / 2 + 1> sum{};
    std::array<double, kMaxOrder / 2 + 1> diff{};
    sum[0] = 1.0;
    diff[0] = 1.0;
    for (int i = 1; i <= half; ++i) {
        sum[std::size_t(i)] = a[i] + a[p + 1 - i] - sum[std::size_t(i - 1)];
        diff[std::size_t(i)] = a[i] - a[p + 1 - i] + diff[std::size_t(i - 1)];
    }
    auto eval = [half](const std::array<double, kMaxOrder / 2 + 1>& f, double x) {
        double b1 = 0;
        double b2 = 0;
        for (int k = half; k >= 1; --k) {
            const double b0 = 2 * x * b1 - b2 + f[std::size_t(half - k)];
            b2 = b1;
            b1 = b0;
        }
        return x * b1 - b2 + 0.5 * f[std::size_t(half)];
    };
    int found = 0;
    double prevX = 1.0;
    double prevV = eval(sum, prevX);
    int g = 1;
    while (found < p && g <= kGrid) {
        const auto& f = (found % 2) == 0 ? sum : diff;
        const double x = grid_[std::size_t(g)];
        const double v = eval(f, x);
        if ((prevV <= 0 && v > 0) || (prevV >= 0 && v < 0)) {
            double lo = prevX;
            double hi = x;
            double flo = prevV;
            for (int it = 0; it < 24; ++it) {
                const double m = 0.5 * (lo + hi);
                const double fm = eval(f, m);
                if ((flo <= 0) == (fm <= 0)) {
                    lo = m;
                    flo = fm;
                } else {
                    hi = m;
                }
            }
            prevX = 0.5 * (lo + hi);
            lsp[found++] = float(std::acos(prevX));
            // The other polynomial may change sign in this same cell.
            prevV = eval((found % 2) == 0 ? sum : diff, prevX);
            continue;
        }
        prevX = x;
        prevV = v;
        ++g;
    }
    // A model too sharp for the grid: spread what is missing evenly.
    for (int i = found; i < p; ++i)
        lsp[i] = float(std::numbers::pi * (i + 1) / (p + 1));
}

void LpcAnalysis::lsp(const float* amplitude, float* out) const
{
    std::array<double, kMaxOrder + 1> r{};
    std::array<double, kMaxOrder + 1> a{};
    autocorrelation(amplitude, r.data());
    levinson(r.data(), order_, a.data());
    roots(a.data(), out);
}

} // namespace twinvq
