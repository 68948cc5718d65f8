/*
 * Scores a decoded signal against its reference. findLag estimates the delay between them by FFT
 * cross-correlation, and measure compares the output shifted by that lag. It gives a whole-file
 * SNR, a segmental SNR and the worst SNR among loud third-octave bands. All comparisons read
 * through at, so frames outside either signal count as silence. Every transform uses the radix-2
 * fft with a root table from unitRoots of the same power-of-two size.
 */
#include "twinvq_bench_measure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace twinvqbench {

namespace {

using Complex = std::complex<double>;

std::size_t powerOfTwoAtLeast(std::size_t n)
{
    std::size_t size = 1;
    while (size < n)
        size *= 2;
    return size;
}

// The roots of unity a transform of the given size uses.
std::vector<Complex> unitRoots(std::size_t size, bool inverse)
{
    // Half the size suffices because each butterfly uses roots below n/2. The sign gives
    // exp(-2πik/n) for the forward transform.
    std::vector<Complex> roots(size / 2);
    const double sign = inverse ? 1 : -1;
    for (std::size_t k = 0; k < roots.size(); ++k)
        roots[k] = std::polar(1.0, sign * 2 * std::numbers::pi * double(k) / double(size));
    return roots;
}

// In place, radix 2, with the roots of a.size(); the inverse is left
// unscaled.
void fft(std::vector<Complex>& a, const std::vector<Complex>& roots)
{
    const std::size_t n = a.size();
    // Bit-reversal reordering comes first. This needs a power-of-two size and roots from unitRoots
    // of that size.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t length = 2; length <= n; length *= 2) {
        const std::size_t step = n / length;
        for (std::size_t start = 0; start < n; start += length)
            for (std::size_t k = 0; k < length / 2; ++k) {
                const Complex u = a[start + k];
                // Each stage uses every step-th root of the full table: for n = 8 and length 4,
                // that is roots 0 and 2.
                const Complex v = a[start + k + length / 2] * roots[k * step];
                a[start + k] = u + v;
                a[start + k + length / 2] = u - v;
            }
    }
}

// Sample of channel c at frame n; nothing outside the signal.
float at(const Pcm& pcm, std::ptrdiff_t n, int c)
{
    if (n < 0 || std::size_t(n) >= pcm.frames())
        return 0;
    return pcm.samples[std::size_t(n) * std::size_t(pcm.channels) + std::size_t(c)];
}

double monoAt(const Pcm& pcm, std::ptrdiff_t n)
{
    double sum = 0;
    for (int c = 0; c < pcm.channels; ++c)
        sum += at(pcm, n, c);
    return sum;
}

double decibels(double signal, double error)
{
    // No error gives infinity. Signal 100 over error 1 gives 20 dB.
    if (error <= 0)
        return std::numeric_limits<double>::infinity();
    return 10 * std::log10(signal / error);
}

struct Band {
    int nominalHz;
    double low;
    double high;
};

// Third octaves on the base-10 scale, 50 Hz up to the Nyquist frequency.
std::vector<Band> thirdOctaves(int rate)
{
    static constexpr std::array<int, 27> nominal = {50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630, 800,
        1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
    std::vector<Band> bands;
    const double nyquist = rate / 2.0;
    for (std::size_t i = 0; i < nominal.size(); ++i) {
        // Index 13 is exactly 1000 Hz and index 0 about 50.1 Hz. Edges lie a twentieth of a
        // decade, a factor of about 1.122, either side.
        const double centre = 1000 * std::pow(10.0, (double(i) - 13) / 10);
        const Band band{nominal[i], centre * std::pow(10.0, -0.05), std::min(nyquist, centre * std::pow(10.0, 0.05))};
        // At 16000 Hz the 8000 band (centre about 7943 Hz) is kept with its top cut to 8000. The
        // 10000 band, starting near 8913 Hz, is dropped.
        if (band.nominalHz >= kLowestBandHz && band.low < nyquist)
            bands.push_back(band);
    }
    return bands;
}

struct Spectra {
    std::vector<double> signal;
    std::vector<double> error;
};

// Power per bin of signal and error over the whole file: Hann-windowed
// frames at half overlap, signal and error packed into one complex FFT.
Spectra powerSpectra(const Pcm& ref, const Pcm& out, int lag, std::size_t size)
{
    Spectra spectra{std::vector<double>(size / 2 + 1), std::vector<double>(size / 2 + 1)};
    std::vector<double> window(size);
    for (std::size_t i = 0; i < size; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(size));
    const std::vector<Complex> roots = unitRoots(size, false);
    std::vector<Complex> z(size);
    for (std::size_t start = 0; start < ref.frames(); start += size / 2)
        for (int c = 0; c < ref.channels; ++c) {
            // Past the input's end the last frame is padded with silence
            // on both sides: what the decoder adds there is not compared.
            for (std::size_t i = 0; i < size; ++i) {
                const auto n = std::ptrdiff_t(start + i);
                const double s = at(ref, n, c);
                const double e = start + i < ref.frames() ? at(out, n + lag, c) - s : 0;
                z[i] = window[i] * Complex(s, e);
            }
            fft(z, roots);
            for (std::size_t k = 0; k <= size / 2; ++k) {
                // With signal real and error imaginary, the signal spectrum is (Z[k] + conj
                // Z[n-k]) / 2 and the error spectrum is (Z[k] - conj Z[n-k]) / 2i. Dividing by i
                // leaves the norm unchanged, so it is omitted. Powers add up over every frame and
                // channel.
                const Complex mirror = std::conj(z[(size - k) % size]);
                spectra.signal[k] += std::norm((z[k] + mirror) * 0.5);
                spectra.error[k] += std::norm((z[k] - mirror) * 0.5);
            }
        }
    return spectra;
}

void measureBands(const Pcm& ref, const Pcm& out, int lag, Quality& quality)
{
    // Bins of at most 4 Hz: the 50 Hz band is under 12 Hz wide.
    const std::size_t size = powerOfTwoAtLeast(std::size_t(ref.rate / 4));
    const Spectra spectra = powerSpectra(ref, out, lag, size);
    const std::vector<Band> bands = thirdOctaves(ref.rate);
    std::vector<double> signal(bands.size()), error(bands.size());
    for (std::size_t k = 0; k <= size / 2; ++k) {
        // Bin k lies at k·rate/size Hz and counts toward the band whose [low, high) holds it. At
        // 44100 Hz, size is 16384 (from 11025), so bins are about 2.7 Hz apart.
        const double hz = double(k) * ref.rate / double(size);
        for (std::size_t b = 0; b < bands.size(); ++b)
            if (hz >= bands[b].low && hz < bands[b].high) {
                signal[b] += spectra.signal[k];
                error[b] += spectra.error[k];
            }
    }
    const double strongest = *std::max_element(signal.begin(), signal.end());
    quality.worstBandSnr = std::numeric_limits<double>::infinity();
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const double snr = decibels(signal[b], error[b]);
        // A band counts only when its level relative to the strongest band is at least
        // kQuietBandDb. If none counts, worstBandSnr stays infinite.
        if (decibels(signal[b], strongest) >= kQuietBandDb && snr < quality.worstBandSnr) {
            quality.worstBandSnr = snr;
            quality.worstBandHz = bands[b].nominalHz;
        }
    }
}

void measureSegments(const Pcm& ref, const Pcm& out, int lag, Quality& quality)
{
    const auto length = std::size_t(std::lround(kSegmentSeconds * ref.rate));
    // The silence threshold is the energy of a segment whose samples all sit at kSilentSegmentDbfs
    // below full scale 32768, over length times channels samples.
    const double floor = std::pow(32768 * std::pow(10.0, kSilentSegmentDbfs / 20), 2) * double(length * std::size_t(ref.channels));
    double sum = 0;
    int kept = 0;
    for (std::size_t start = 0; start + length <= ref.frames(); start += length) {
        double signal = 0, error = 0;
        for (std::size_t i = start; i < start + length; ++i)
            for (int c = 0; c < ref.channels; ++c) {
                const double s = at(ref, std::ptrdiff_t(i), c);
                const double e = at(out, std::ptrdiff_t(i) + lag, c) - s;
                signal += s * s;
                error += e * e;
            }
        if (signal < floor)
            continue;
        ++kept;
        // Each segment's SNR is clamped before averaging, and only whole segments count. With no
        // loud segment the result is 0.
        sum += std::clamp(decibels(signal, error), kSegmentFloorDb, kSegmentCeilingDb);
    }
    quality.segmentalSnr = kept > 0 ? sum / kept : 0;
}

// Over the second second when there is one: the codecs' first frames are
// still settling, which tips a periodic input towards a lag of one period.
std::vector<double> crossCorrelation(const Pcm& ref, const Pcm& out, int maxLag)
{
    const auto second = std::size_t(ref.rate);
    const std::size_t start = ref.frames() >= 2 * second ? second : 0;
    const std::size_t length = std::min(second, ref.frames());
    const std::size_t span = length + 2 * std::size_t(maxLag);
    // Padding to at least length + span keeps the circular correlation free of wraparound for the
    // lags read back.
    const std::size_t size = powerOfTwoAtLeast(length + span);
    std::vector<Complex> a(size), b(size);
    for (std::size_t n = 0; n < length; ++n)
        a[n] = monoAt(ref, std::ptrdiff_t(start + n));
    for (std::size_t m = 0; m < span; ++m)
        b[m] = monoAt(out, std::ptrdiff_t(start + m) - maxLag);
    const std::vector<Complex> forward = unitRoots(size, false);
    fft(a, forward);
    fft(b, forward);
    for (std::size_t k = 0; k < size; ++k)
        a[k] = std::conj(a[k]) * b[k];
    // Left unscaled, since only relative heights are compared.
    fft(a, unitRoots(size, true));
    std::vector<double> correlation(2 * std::size_t(maxLag) + 1);
    for (std::size_t m = 0; m < correlation.size(); ++m)
        correlation[m] = a[m].real();
    return correlation;
}

}

Alignment findLag(const Pcm& ref, const Pcm& out, int maxLag)
{
    const std::vector<double> c = crossCorrelation(ref, out, maxLag);
    const double highest = *std::max_element(c.begin(), c.end());
    Alignment alignment;
    int peaks = 0;
    for (std::size_t m = 0; m < c.size(); ++m) {
        // A plateau counts once, at its last point.
        const bool peak = (m == 0 || c[m] >= c[m - 1]) && (m + 1 == c.size() || c[m] > c[m + 1]);
        // Every peak within (1 − kRivalShare)·|highest| of the highest qualifies. The smallest
        // absolute lag among them wins, the more negative on ties, so qualifying peaks at lags 0
        // and 40 give lag 0 with one rival.
        if (!peak || c[m] < highest - (1 - kRivalShare) * std::abs(highest))
            continue;
        const int lag = int(m) - maxLag;
        if (peaks++ == 0 || std::abs(lag) < std::abs(alignment.lag))
            alignment.lag = lag;
    }
    alignment.rivals = peaks - 1;
    return alignment;
}

Quality measure(const Pcm& ref, const Pcm& out, int lag)
{
    Quality quality;
    double signal = 0, error = 0;
    // Runs over the reference's length only. Output beyond it is not compared, and missing output
    // counts as silence.
    for (std::size_t n = 0; n < ref.frames(); ++n)
        for (int c = 0; c < ref.channels; ++c) {
            const double s = at(ref, std::ptrdiff_t(n), c);
            const double e = at(out, std::ptrdiff_t(n) + lag, c) - s;
            signal += s * s;
            error += e * e;
        }
    quality.snr = decibels(signal, error);
    measureSegments(ref, out, lag, quality);
    measureBands(ref, out, lag, quality);
    return quality;
}

}
