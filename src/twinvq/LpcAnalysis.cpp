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
{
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
        double sum = 0;
        for (int i = 0; i < size_; ++i)
            sum += double(amplitude[i]) * c[i];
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

// The sum and difference polynomials' zeros on the unit circle, found by
// sign changes on a grid and refined by bisection; they interleave, the
// sum polynomial's first.
void LpcAnalysis::roots(const double* a, float* lsp) const
{
    const int p = order_;
    std::array<double, kMaxOrder + 2> sum{};
    std::array<double, kMaxOrder + 2> diff{};
    for (int i = 0; i <= p + 1; ++i) {
        const double ai = i <= p ? a[i] : 0.0;
        const double ar = (p + 1 - i) <= p ? a[p + 1 - i] : 0.0;
        sum[std::size_t(i)] = ai + ar;
        diff[std::size_t(i)] = ai - ar;
    }
    // Evaluated as e^{j w (p+1)/2} times the polynomial: real for the sum,
    // imaginary for the difference.
    auto eval = [&](const std::array<double, kMaxOrder + 2>& c, double w, bool odd) {
        double s = 0;
        const double mid = (p + 1) / 2.0;
        for (int i = 0; i <= p + 1; ++i)
            s += c[std::size_t(i)] * (odd ? std::sin((mid - i) * w) : std::cos((mid - i) * w));
        return s;
    };
    int found = 0;
    double prevW = 0.0;
    double prevS = eval(sum, 0.0, false);
    double prevD = eval(diff, 1e-9, true);
    for (int g = 1; g <= kGrid && found < p; ++g) {
        const double w = std::numbers::pi * g / kGrid;
        const double s = eval(sum, w, false);
        const double d = eval(diff, g == kGrid ? w - 1e-9 : w, true);
        const bool wantSum = (found % 2) == 0;
        const double pv = wantSum ? prevS : prevD;
        const double cv = wantSum ? s : d;
        if ((pv <= 0 && cv > 0) || (pv >= 0 && cv < 0)) {
            double lo = prevW, hi = w, flo = pv;
            for (int it = 0; it < 30; ++it) {
                const double m = 0.5 * (lo + hi);
                const double fm = eval(wantSum ? sum : diff, m, !wantSum);
                if ((flo <= 0) == (fm <= 0)) {
                    lo = m;
                    flo = fm;
                } else {
                    hi = m;
                }
            }
            lsp[found++] = float(0.5 * (lo + hi));
            // The other polynomial may change sign in this same cell.
            prevW = 0.5 * (lo + hi);
            prevS = eval(sum, prevW, false);
            prevD = eval(diff, prevW, true);
            --g;
            continue;
        }
        prevW = w;
        prevS = s;
        prevD = d;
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
