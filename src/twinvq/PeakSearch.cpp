/*
 * Fits the periodic peak part of each channel's flattened spectrum as a period index, a gain index
 * and a shared shape vector. The constructor resolves every period's sample positions once into
 * table_. search scores each period by weighted energy at those positions, gathers the target and
 * picks the nearest gain in the log domain. It then quantises all channels' normalised shapes
 * together through VectorSearch and falls back to gain index 0 for any channel whose peaks do not
 * lower its error. The const methods write mutable scratch buffers, so calls on one object must
 * not overlap.
 */
#include "twinvq/PeakSearch.h"

#include <algorithm>
#include <cmath>

namespace twinvq {

PeakSearch::PeakSearch(const Dequantiser& dequantiser, Search search)
    : dequantiser_(dequantiser)
    , vectors_(dequantiser.layout().vectors(Peak), dequantiser.mode().peakCodebook,
          dequantiser.mode().peakCodebook.subspan(std::size_t(dequantiser.peakStride() * 64)), dequantiser.peakStride(),
          search)
    , length_(dequantiser.mode().peakShapeLength)
    , size_(dequantiser.mode().size)
    , where_(std::size_t(dequantiser.mode().peakShapeLength * 2))
    , target_(std::size_t(dequantiser.mode().peakShapeLength * 2))
    , targetWeight_(std::size_t(dequantiser.mode().peakShapeLength * 2))
    , shape_(std::size_t(dequantiser.mode().peakShapeLength * 2 * 4))
    , trial_(std::size_t(dequantiser.mode().size * 2))
{
    double sum = 0;
    for (auto v : dequantiser.mode().peakCodebook)
        sum += double(v) * v;
    // The square root of twice the mean square over every codebook value; search divides a
    // channel's target RMS by it before matching a decoder gain.
    codebookRms_ = float(std::sqrt(2.0 * sum / double(dequantiser.mode().peakCodebook.size())));
    const int periods = 1 << dequantiser.mode().peakPeriodBits;
    // Each row holds length_ entries and is padded with -1 past its period's count, so unused
    // slots read as out of range and are skipped.
    table_.assign(std::size_t(periods * length_), -1);
    counts_.resize(std::size_t(periods));
    for (int p = 0; p < periods; ++p) {
        const int n = dequantiser_.peakPositions(p, where_.data());
        counts_[std::size_t(p)] = n;
        std::copy_n(where_.begin(), n, table_.begin() + p * length_);
    }
    energy_.resize(std::size_t(size_));
}

int PeakSearch::bestPeriod(const float* flat, const float* weight) const
{
    const int periods = 1 << dequantiser_.mode().peakPeriodBits;
    for (int i = 0; i < size_; ++i)
        energy_[std::size_t(i)] = weight[i] * flat[i] * flat[i];
    int best = 0;
    // Starting below zero makes period 0 win when every score is zero; the strict comparison keeps
    // the lowest period on ties.
    float bestScore = -1;
    for (int p = 0; p < periods; ++p) {
        const int* at = where(p);
        const int n = counts_[std::size_t(p)];
        float score = 0;
        for (int k = 0; k < n; ++k) {
            if (at[k] >= 0 && at[k] < size_)
                score += energy_[std::size_t(at[k])];
        }
        if (score > bestScore) {
            bestScore = score;
            best = p;
        }
    }
    return best;
}

void PeakSearch::decode(const FrameParams& frame, float* peaks) const
{
    const int channels = dequantiser_.layout().channels();
    // Cleared first so each decode starts from zero whatever the buffer held.
    std::fill_n(peaks, size_ * channels, 0.0f);
    dequantiser_.peakShape(frame.peakCoeffs.data(), shape_.data());
    for (int c = 0; c < channels; ++c)
        dequantiser_.addPeaks(frame.peakPeriod[std::size_t(c)], frame.peakGain[std::size_t(c)],
            shape_.data() + c * length_, peaks + c * size_);
}

double PeakSearch::error(const float* flat, const float* weight, const float* peaks) const
{
    double e = 0;
    for (int i = 0; i < size_; ++i) {
        const double d = double(flat[i]) - peaks[i];
        e += weight[i] * d * d;
    }
    return e;
}

void PeakSearch::search(const float* flat, const float* weight, FrameParams& frame, float* peaks) const
{
    const int channels = dequantiser_.layout().channels();
    const int gains = 1 << dequantiser_.mode().peakGainBits;
    for (int c = 0; c < channels; ++c) {
        const float* f = flat + c * size_;
        const float* w = weight + c * size_;
        const int period = bestPeriod(f, w);
        frame.peakPeriod[std::size_t(c)] = period;
        const int n = counts_[std::size_t(period)];
        double energy = 0;
        for (int k = 0; k < length_; ++k) {
            // Slots past the period's count or outside the frame get zero target and zero weight.
            // They cost nothing in the shape search but still count in the RMS divisor below.
            const int at = k < n ? where(period)[k] : -1;
            const bool inside = at >= 0 && at < size_;
            target_[std::size_t(c * length_ + k)] = inside ? f[at] : 0.0f;
            targetWeight_[std::size_t(c * length_ + k)] = inside ? w[at] : 0.0f;
            energy += inside ? double(f[at]) * f[at] : 0.0;
        }
        const float rms = float(std::sqrt(energy / length_));
        int g = 0;
        float bestD = 1e30f;
        for (int i = 0; i < gains; ++i) {
            // Picks the gain nearest by ratio rather than by difference; the floor keeps the log
            // finite when the target is all zero.
            const float d = std::fabs(std::log(dequantiser_.peakGain(i)) - std::log(std::max(rms / codebookRms_, 1e-20f)));
            if (d < bestD) {
                bestD = d;
                g = i;
            }
        }
        frame.peakGain[std::size_t(c)] = g;
        const float gq = dequantiser_.peakGain(g);
        for (int k = 0; k < length_; ++k) {
            // Scaling the target by 1/gq and its weight by gq² leaves the weighted error
            // unchanged: w(x - gq·s)² = w·gq²(x/gq - s)².
            target_[std::size_t(c * length_ + k)] /= gq;
            targetWeight_[std::size_t(c * length_ + k)] *= gq * gq;
        }
    }
    vectors_.quantise(target_.data(), targetWeight_.data(), frame.peakCoeffs.data());

    // Each channel keeps the peaks only where they lower its error.
    decode(frame, peaks);
    // A copy with every gain index at 0 is decoded once, giving each channel's result without its
    // chosen gain.
    FrameParams off = frame;
    off.peakGain.fill(0);
    decode(off, trial_.data());
    for (int c = 0; c < channels; ++c) {
        const double on = error(flat + c * size_, weight + c * size_, peaks + c * size_);
        const double without = error(flat + c * size_, weight + c * size_, trial_.data() + c * size_);
        // Ties go to gain index 0.
        if (without <= on)
            frame.peakGain[std::size_t(c)] = 0;
    }
    // Decoded again because gains may have changed since the first decode.
    decode(frame, peaks);
}

} // namespace twinvq
