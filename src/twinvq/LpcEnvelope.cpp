/*
 * Reproduces the decoder's envelope from a frame's LSPs for each frame type. evaluate turns the
 * LSPs into twice their cosines. Short blocks are computed exactly at every point. Medium and long
 * blocks are computed exactly only every 2 or 8 points in the lower half and at twice that spacing
 * in the upper half. The gaps are filled with straight lines or, where the curve bends, with one
 * extra exact point.
 */
#include "twinvq/LpcEnvelope.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace twinvq {

namespace {
void interpolate(float* out, float v1, float v2, int size)
{
    // Fills size points strictly between v2 and v1, starting next to v2. Example: v2 0, v1 4 and
    // size 3 give 1, 2, 3.
    const float step = (v1 - v2) / float(size + 1);
    for (int i = 0; i < size; ++i) {
        v2 += step;
        out[i] = v2;
    }
}
}

LpcEnvelope::LpcEnvelope(const ModeSpec& mode)
    : mode_(mode)
{
    for (int t = 0; t < 3; ++t) {
        const int block = mode.blockSize(t);
        cosTables_[std::size_t(t)].resize(std::size_t(block / 2));
        // Per type, the cosines of the lower half's grid points, (j + 0.5) pi / block. The upper
        // half follows from these by symmetry.
        for (int j = 0; j < block / 2; ++j)
            cosTables_[std::size_t(t)][std::size_t(j)] = float(std::cos((j + 0.5) * std::numbers::pi / block));
    }
}

float LpcEnvelope::at(const float* twoCos, float cosine) const
{
    float p = 0.5f;
    float q = 0.5f;
    const float w = 2.0f * cosine;
    // Even-indexed LSPs build q and odd-indexed ones build p, four at a time, so lspOrder is taken
    // as a multiple of four.
    for (int j = 0; j + 1 < mode_.lspOrder; j += 4) {
        q *= twoCos[j] - w;
        p *= twoCos[j + 1] - w;
        q *= twoCos[j + 2] - w;
        p *= twoCos[j + 3] - w;
    }
    // Squares each product and applies the factors 2 - 2cos w and 2 + 2cos w. The result is half
    // the reciprocal of their sum.
    p *= p * (2.0f - w);
    q *= q * (2.0f + w);
    return float(0.5 / (p + q));
}

float LpcEnvelope::cosine(int type, int index, bool upper, int size) const
{
    const auto& table = cosTables_[std::size_t(type)];
    // cos(pi - x) = -cos x, so upper-half point index mirrors table entry size - index - 1.
    return upper ? -table[std::size_t(size - index - 1)] : table[std::size_t(index)];
}

void LpcEnvelope::halfOrInterpolate(int type, float* out, const float* twoCos, int size, int step, bool upper) const
{
    for (int i = 0; i < size; i += step)
        out[i] = at(twoCos, cosine(type, i, upper, size));
    for (int i = step; i <= size - 2 * step; i += step) {
        const float sum = out[i + step] + out[i - step];
        // A straight line is used where the neighbours' mean is at least 0.975 of this point or
        // the curve rises. Otherwise the midpoint is evaluated exactly and each half is
        // interpolated.
        if (double(sum) > 1.95 * double(out[i]) || out[i + step] >= out[i - step]) {
            interpolate(out + i - step + 1, out[i], out[i - step], step - 1);
        } else {
            out[i - step / 2] = at(twoCos, cosine(type, i - step / 2, upper, size));
            interpolate(out + i - step + 1, out[i - step / 2], out[i - step], step / 2 - 1);
            interpolate(out + i - step / 2 + 1, out[i], out[i - step / 2], step / 2 - 1);
        }
    }
    // The loop fills the gaps up to size - 2 * step, and this fills the last one, up to size -
    // step. Points after that are left to twoHalves.
    interpolate(out + size - 2 * step + 1, out[size - step], out[size - 2 * step], step - 1);
}

void LpcEnvelope::twoHalves(int type, const float* twoCos, float* out, int size, int step) const
{
    halfOrInterpolate(type, out, twoCos, size / 2, step, false);
    // The upper half uses twice the step, so it has half as many exact points.
    halfOrInterpolate(type, out + size / 2, twoCos, size / 2, 2 * step, true);
    // Joins the halves with step values after the lower half's last exact point. The last of these
    // values is written at out[size / 2].
    interpolate(out + size / 2 - step + 1, out[size / 2], out[size / 2 - step], step);
    // The upper half's tail after its last exact point takes that point's value.
    std::fill_n(out + size - 2 * step + 1, 2 * step - 1, out[size - 2 * step]);
}

void LpcEnvelope::evaluate(const float* lsp, int type, float* out) const
{
    float twoCos[20];
    for (int i = 0; i < mode_.lspOrder; ++i)
        twoCos[i] = float(2 * std::cos(double(lsp[i])));
    const int size = mode_.blockSize(type);
    if (type == Long) {
        twoHalves(type, twoCos, out, size, 8);
    } else if (type == Medium) {
        twoHalves(type, twoCos, out, size, 2);
    } else {
        for (int i = 0; i < size / 2; ++i) {
            // Each table entry gives one exact point and its mirror in the upper half.
            const float c = cosTables_[0][std::size_t(i)];
            out[i] = at(twoCos, c);
            out[size - i - 1] = at(twoCos, -c);
        }
    }
}

} // namespace twinvq
