/*
 * Turns each quantised field back into decoder values. Spectrum and peak-shape indices pick pairs
 * of signed int16 codebook rows, summed into interleaved positions. Gains go through an inverse
 * mu-law, and bark rows become per-band levels, optionally blended with history. LSPs are summed
 * from split codebooks, blended with the previous frame and kept spaced, and peak coefficients
 * become a period, width and centres. barkEnvelope and lsp write their history arrays, so callers
 * must call them in frame order.
 */
#include "twinvq/Dequantiser.h"

#include <algorithm>
#include <cmath>

namespace twinvq {

namespace {
constexpr double kAmpMax = 13000.0;
constexpr double kSubAmpMax = 4500.0;
constexpr double kMulawMu = 100.0;
constexpr double kPeakAmpMax = 25000.0;
constexpr double kPeakMu = 200.0;
constexpr int kPeakCodebookRows = 64;

float mulawInverse(float y, float clip, float mu)
{
    // Mu-law expansion of y/clip: |y| = clip gives clip*((1+mu)-1)/mu = clip, 0 gives 0, and
    // anything beyond clip saturates.
    y = std::clamp(y / clip, -1.0f, 1.0f);
    const double sign = y > 0 ? 1.0 : (y < 0 ? -1.0 : 0.0);
    return float(clip * sign * (std::exp(std::log(1.0 + mu) * std::fabs(y)) - 1.0) / mu);
}

int roundedDiv(int a, int b)
{
    // Rounds half away from zero for positive b: 7/2 gives (7+1)/2 = 4 and -7/2 gives (-7-1)/2 =
    // -4.
    return (a + (a >= 0 ? b / 2 : -(b / 2))) / b;
}

int floorLog2(unsigned v)
{
    int n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

void rearrange(int order, float* lsp, float minDist)
{
    const float half = minDist * 0.5f;
    // One forward pass: neighbours closer than minDist are moved apart symmetrically about their
    // mean, which can bring the earlier one closer to its predecessor, so lsp runs it more than
    // once and sorts afterwards.
    for (int i = 1; i < order; ++i) {
        if (lsp[i] - lsp[i - 1] < minDist) {
            const float avg = (lsp[i] + lsp[i - 1]) * 0.5f;
            lsp[i - 1] = avg - half;
            lsp[i] = avg + half;
        }
    }
}

void sortNearlySorted(float* v, int n)
{
    for (int i = 0; i < n - 1; ++i)
        for (int j = i; j >= 0 && v[j] > v[j + 1]; --j)
            std::swap(v[j], v[j + 1]);
}

void place(const FrameLayout::Vectors& v, std::span<const std::int16_t> cb0, std::span<const std::int16_t> cb1,
    int stride, const std::uint8_t* coeffs, float* out)
{
    int pos = 0;
    for (int i = 0; i < v.count; ++i) {
        int index[2];
        int sign[2];
        for (int c = 0; c < 2; ++c) {
            index[c] = coeffs[2 * i + c];
            sign[c] = 1;
            // A 7-bit index holds its sign in bit 0x40 and the row in its low six bits; other
            // widths are unsigned rows.
            if (v.indexBits(c, i) == 7) {
                sign[c] = (index[c] & 0x40) ? -1 : 1;
                index[c] &= 0x3F;
            }
        }
        const std::int16_t* a = cb0.data() + index[0] * stride;
        const std::int16_t* b = cb1.data() + index[1] * stride;
        const int length = v.vectorLength(i);
        for (int j = 0; j < length; ++j)
            out[v.permutation[std::size_t(pos + j)]] = float(sign[0] * a[j] + sign[1] * b[j]);
        pos += length;
    }
}
}

Dequantiser::Dequantiser(const ModeSpec& mode, const FrameLayout& layout, std::span<const Tables::PeakRounding> rounding)
    : mode_(mode)
    , layout_(layout)
    , rounding_(rounding)
{
    const int vectors = layout.vectors(Peak).count;
    // Rows of the peak codebook: all channels' shape values shared among the vectors, rounded up,
    // e.g. 60 values for 2 channels over 7 vectors gives (7+120-1)/7 = 18.
    peakStride_ = (vectors + mode.peakShapeLength * layout.channels() - 1) / vectors;
    const int rateK = mode.sampleRate / 1000;
    // Periods in spectrum bins: the minimum is round(80*size/kHz) and the top is six times that,
    // e.g. size 512 at 44 kHz gives 931 and a range of 5585-931 = 4654.
    minPeriod_ = roundedDiv(40 * 2 * mode.size, rateK);
    periodRange_ = roundedDiv(40 * 2 * mode.size * 6, rateK) - minPeriod_;
}

void Dequantiser::spectrum(int type, const std::uint8_t* coeffs, float* out) const
{
    const FrameTypeSpec& t = mode_.types[type];
    place(layout_.vectors(type), t.cb0, t.cb1, t.cbStride, coeffs, out);
}

void Dequantiser::peakShape(const std::uint8_t* coeffs, float* out) const
{
    const auto cb1 = mode_.peakCodebook.subspan(std::size_t(peakStride_ * kPeakCodebookRows));
    place(layout_.vectors(Peak), mode_.peakCodebook, cb1, peakStride_, coeffs, out);
}

float Dequantiser::longGain(int bits)
{
    const float step = float(kAmpMax / 255);
    // The index picks the midpoint of its step of kAmpMax/255 (index 0 gives half a step), which
    // the inverse mu-law expands before scaling by 2^-13.
    return float(1.0 / (1 << 13) * mulawInverse(float(step * 0.5 + double(step) * bits), float(kAmpMax), float(kMulawMu)));
}

float Dequantiser::shortGain(int bits, int subBits)
{
    const float step = float(kAmpMax / 255);
    const float subStep = float(kSubAmpMax / 31);
    const float main
        = float(1.0 / (1 << 23) * mulawInverse(float(step * 0.5 + double(step) * bits), float(kAmpMax), float(kMulawMu)));
    return main * mulawInverse(float(subStep * 0.5 + double(subStep) * subBits), float(kSubAmpMax), float(kMulawMu));
}

void Dequantiser::gains(int type, const std::uint8_t* gain, const std::uint8_t* subGain, float* out) const
{
    const int sub = mode_.types[type].subBlocks;
    for (int c = 0; c < layout_.channels(); ++c) {
        if (type == Long) {
            out[c] = longGain(gain[c]);
            continue;
        }
        for (int j = 0; j < sub; ++j)
            out[c * sub + j] = shortGain(gain[c], subGain[c * sub + j]);
    }
}

float Dequantiser::barkValue(int type, int index, int band) const
{
    const FrameTypeSpec& t = mode_.types[type];
    // The codebook holds barkCoefs interleaved sets, each row giving one value per band of its
    // set, so a row is bands/barkCoefs long; values are fixed point with 4096 as one.
    const int rowLength = int(t.barkBands.size()) / t.barkCoefs;
    return float(t.barkCodebook[std::size_t(rowLength * index + band)] * (1.0 / 4096));
}

void Dequantiser::barkEnvelope(int type, const std::uint8_t* in, bool useHistory, float* history, float gain,
    float* out) const
{
    static constexpr float kHistoryWeight[3] = {0.4f, 0.35f, 0.28f};
    const FrameTypeSpec& t = mode_.types[type];
    const float weight = kHistoryWeight[type];
    const int rowLength = int(t.barkBands.size()) / t.barkCoefs;
    int idx = 0;
    for (int i = 0; i < rowLength; ++i) {
        for (int j = 0; j < t.barkCoefs; ++j, ++idx) {
            const float value = barkValue(type, in[j], i);
            // Adding 1 makes a value of 0 a flat level of 1; with history, the new value and the
            // previous unblended value are averaged by the type's weight first.
            float st = useHistory ? float((1.0 - weight) * value + weight * history[idx] + 1.0) : float(value + 1.0);
            history[idx] = value;
            if (st < -1.0f)
                st = 1.0f;
            std::fill_n(out, t.barkBands[std::size_t(idx)], st * gain);
            out += t.barkBands[std::size_t(idx)];
        }
    }
}

void Dequantiser::lsp(int first, const std::uint8_t* second, int historyIndex, float* lsp, float* history) const
{
    const int n = mode_.lspOrder;
    const float* cb = mode_.lspCodebook.data();
    const float* cb2 = cb + (1 << mode_.lspFirstBits) * n;
    const float* cb3 = cb2 + (1 << mode_.lspSecondBits) * n;
    const int split = mode_.lspSplit;
    const int rounding[4] = {-2, split == 4 ? -2 : 1, split == 4 ? -2 : 1, 0};
    int j = 0;
    for (int i = 0; i < split; ++i) {
        // Each second index adds its table row only to its part of the order, e.g. order 20 split
        // 4 ends the parts at 18/4 = 4, 38/4 = 9, 58/4 = 14 and 80/4 = 20.
        const int end = ((i + 1) * n + rounding[i]) / split;
        for (; j < end; ++j)
            lsp[j] = cb[first * n + j] + cb2[second[i] * n + j];
    }
    rearrange(n, lsp, 0.0001f);
    for (int i = 0; i < n; ++i) {
        // The chosen history row weights each coefficient: weight 0 keeps this frame's value, 1
        // takes the previous frame's unblended value.
        const float keep = 1.0f - cb3[historyIndex * n + i];
        const float past = history[i] * cb3[historyIndex * n + i];
        history[i] = lsp[i];
        lsp[i] = lsp[i] * keep + past;
    }
    rearrange(n, lsp, 0.0001f);
    rearrange(n, lsp, 0.000095f);
    sortNearlySorted(lsp, n);
}

int Dequantiser::peakPeriod(int periodCoef) const
{
    return minPeriod_ + roundedDiv(periodCoef * periodRange_, (1 << mode_.peakPeriodBits) - 1);
}

float Dequantiser::peakGain(int gainCoef) const
{
    const float step = float(kPeakAmpMax / ((1 << mode_.peakGainBits) - 1));
    return float(1.0 / 8192 * mulawInverse(step * float(gainCoef) + step / 2, float(kPeakAmpMax), float(kPeakMu)));
}

int Dequantiser::peakWidth(int period) const
{
    if (mode_.peakWidthRounded)
        return roundedDiv((period + 800) * mode_.peakPeriodToWidth, 400 * mode_.size);
    return period * mode_.peakPeriodToWidth / (400 * mode_.size);
}

// Matches the reference decoder's float rounding of period * i / 400 where
// the exact value lies halfway.
int Dequantiser::peakCentre(int period, int i) const
{
    int x = period * i + 200;
    // Only when 400 divides period*i+200 and i is a multiple of 5 is a table correction
    // subtracted; e.g. period 1001, i 5 gives 5205/400 = 13 directly.
    if (x % 400 || i % 5)
        return x / 400;
    x /= 400;
    const Tables::PeakRounding& r = rounding_[std::size_t(i / 5)];
    return x - r.tab[std::size_t(r.size * floorLog2(unsigned(2 * (x - 1) / r.size)) + (x - 1) % r.size)];
}

int Dequantiser::peakPositions(int periodCoef, int* out) const
{
    const int period = peakPeriod(periodCoef);
    const int width = peakWidth(period);
    const int len = mode_.peakShapeLength;
    int n = 0;
    // The first peak lies around zero: only its upper half is there.
    for (int i = 0; i < width / 2; ++i)
        out[n++] = i;
    int i = 1;
    // Whole peaks for i from 1 to round(len/width)-1, then a last one cut off once len positions
    // are filled; e.g. length 60, width 8 gives 4 from the half peak, 56 from i = 1..7, and the
    // last peak finds the shape full.
    for (; i < roundedDiv(len, width); ++i) {
        const int centre = peakCentre(period, i);
        // Odd widths are symmetric about the centre; even ones reach one further below, e.g. width
        // 4 spans centre-2 to centre+1.
        for (int j = -width / 2; j < (width + 1) / 2; ++j)
            out[n++] = centre + j;
    }
    const int centre = peakCentre(period, i);
    for (int j = -width / 2; j < (width + 1) / 2 && n < len; ++j)
        out[n++] = centre + j;
    return n;
}

void Dequantiser::addPeaks(int periodCoef, int gainCoef, const float* shape, float* spectrum) const
{
    int at[kMaxPeakShape];
    const int n = peakPositions(periodCoef, at);
    const float gain = peakGain(gainCoef);
    for (int k = 0; k < n; ++k)
        spectrum[at[k]] += gain * shape[k];
}

} // namespace twinvq
