/*
 * Encodes one frame into FrameParams, running the decoder's own reconstruction alongside. The
 * samples go through the analysis transform, and each channel's LPC envelope is fitted, quantised
 * and divided out. Long frames then have their periodic peaks found and subtracted, and gains and
 * bark envelopes are chosen per sub-block. The residual, divided by the decoded scale, is vector
 * quantised with weights from the envelopes. Histories advance through the Dequantiser as in the
 * decoder, so encode must be called once per frame in stream order.
 */
#include "twinvq/FrameEncoder.h"

#include <algorithm>
#include <cmath>

namespace twinvq {

namespace {
float codebookRms(const FrameTypeSpec& t)
{
    // Summed squares of both codebooks per value of one, so the result is the RMS of a sum of two
    // entries when they are independent.
    double sum = 0;
    for (auto v : t.cb0)
        sum += double(v) * v;
    for (auto v : t.cb1)
        sum += double(v) * v;
    return float(std::sqrt(sum / double(t.cb0.size())));
}
}

FrameEncoder::FrameEncoder(const ModeSpec& mode, const FrameLayout& layout, const Tables& tables, Search search)
    : mode_(mode)
    , layout_(layout)
    , dequantiser_(mode, layout, tables.peakRounding())
    , synthesis_(mode, layout.channels())
    , analysis_(mode, synthesis_, layout.channels())
    , lpcEnvelope_(mode)
    , lsp_(dequantiser_)
    , bark_(dequantiser_)
    , peakSearch_(dequantiser_, search)
    , spectrum_(std::size_t(mode.size * layout.channels()))
    , lpc_(std::size_t(mode.size * layout.channels()))
    , residual_(std::size_t(mode.size * layout.channels()))
    , scale_(std::size_t(mode.size * layout.channels()))
    , target_(std::size_t(mode.size * layout.channels()))
    , weight_(std::size_t(mode.size * layout.channels()))
{
    for (int t = 0; t < 3; ++t) {
        const FrameTypeSpec& ts = mode.types[std::size_t(t)];
        lpcAnalysis_[std::size_t(t)] = std::make_unique<LpcAnalysis>(mode.lspOrder, mode.blockSize(t));
        vectors_[std::size_t(t)] = std::make_unique<VectorSearch>(layout.vectors(t), ts.cb0, ts.cb1, ts.cbStride, search);
        codebookRms_[std::size_t(t)] = codebookRms(ts);
    }
    for (auto& type : barkHistory_)
        for (auto& ch : type)
            ch.fill(0.1f);
}

int FrameEncoder::firstSlope(int windowType) const
{
    // The width of sub-block 0's left slope in the next frame's window, which the caller passes
    // back as this frame's last right slope.
    return synthesis_.slopeWidth(kFrameTypeOfWindow[std::size_t(windowType)], windowType, 0);
}

void FrameEncoder::transform(const float* const* x, int type, int windowType, int nextSlope)
{
    const int sub = mode_.types[std::size_t(type)].subBlocks;
    const int block = mode_.blockSize(type);
    for (int c = 0; c < layout_.channels(); ++c) {
        for (int j = 0; j < sub; ++j) {
            const int left = synthesis_.slopeWidth(type, windowType, j);
            // Each sub-block's right slope is the next one's left slope, so neighbouring windows
            // overlap by the same width; the last sub-block uses nextSlope.
            const int right = j + 1 < sub ? synthesis_.slopeWidth(type, windowType, j + 1) : nextSlope;
            analysis_.block(type, x[c] + j * block, left, right, spectrum_.data() + c * mode_.size + j * block);
        }
    }
}

// The LPC envelope from the sub-blocks' mean amplitude, quantised; the
// spectrum divided by what the decoder will multiply it with.
void FrameEncoder::envelope(int type, int ch, FrameParams& out)
{
    const int sub = mode_.types[std::size_t(type)].subBlocks;
    const int block = mode_.blockSize(type);
    const float* x = spectrum_.data() + ch * mode_.size;
    float* amplitude = target_.data();
    // Mean square over sub-blocks at each position, so a short frame's LPC fit sees one averaged
    // block.
    for (int i = 0; i < block; ++i) {
        float sum = 0;
        for (int j = 0; j < sub; ++j)
            sum += x[j * block + i] * x[j * block + i];
        amplitude[i] = std::sqrt(sum / float(sub));
    }
    float wanted[20];
    lpcAnalysis_[std::size_t(type)]->lsp(amplitude, wanted);
    float decoded[20];
    const LspQuantiser::Choice c = lsp_.quantise(wanted, lspHistory_[std::size_t(ch)].data(), decoded);
    out.lspFirst[std::size_t(ch)] = std::uint8_t(c.first);
    std::copy_n(c.second, 4, out.lspSecond[std::size_t(ch)].begin());
    out.lspHistory[std::size_t(ch)] = std::uint8_t(c.history);
    // Decodes the chosen indices the decoder's way into decoded, and updates this channel's LSP
    // history exactly as the decoder will.
    dequantiser_.lsp(c.first, c.second, c.history, decoded, lspHistory_[std::size_t(ch)].data());
    float* lpc = lpc_.data() + ch * mode_.size;
    lpcEnvelope_.evaluate(decoded, type, lpc);
    // The LPC envelope spans one block; each sub-block is divided by the same copy, as the decoder
    // multiplies each by it.
    for (int j = 1; j < sub; ++j)
        std::copy_n(lpc, block, lpc + j * block);
    float* r = residual_.data() + ch * mode_.size;
    for (int i = 0; i < mode_.size; ++i)
        r[i] = x[i] / lpc[i];
}

// Gains and bark envelope per sub-block from the residual's levels.
void FrameEncoder::levels(int type, int ch, FrameParams& out)
{
    const FrameTypeSpec& t = mode_.types[std::size_t(type)];
    const int sub = t.subBlocks;
    const int block = mode_.blockSize(type);
    const float unit = codebookRms_[std::size_t(type)];
    const float* r = residual_.data() + ch * mode_.size;
    float wanted[FrameParams::maxSubBlocks];
    for (int j = 0; j < sub; ++j) {
        double sum = 0;
        for (int i = 0; i < block; ++i)
            sum += double(r[j * block + i]) * r[j * block + i];
        // The RMS each sub-block needs in units of the codebook RMS, so gain times a typical
        // codevector matches the residual.
        wanted[j] = float(std::sqrt(sum / block)) / unit;
    }
    float gains[FrameParams::maxSubBlocks];
    if (type == Long) {
        out.gain[std::size_t(ch)] = std::uint8_t(gain_.longIndex(wanted[0]));
        // The decoded gain, not the wanted one, scales the bark targets, so the envelope absorbs
        // the gain's quantisation error.
        gains[0] = Dequantiser::longGain(out.gain[std::size_t(ch)]);
    } else {
        gain_.shortIndices(wanted, sub, out.gain[std::size_t(ch)], out.subGain.data() + ch * sub);
        for (int j = 0; j < sub; ++j)
            gains[j] = Dequantiser::shortGain(out.gain[std::size_t(ch)], out.subGain[std::size_t(ch * sub + j)]);
    }
    float* history = barkHistory_[std::size_t(type)][std::size_t(ch)].data();
    for (int j = 0; j < sub; ++j) {
        float level[40];
        int at = 0;
        for (std::size_t b = 0; b < t.barkBands.size(); ++b) {
            const int width = t.barkBands[b];
            double sum = 0;
            for (int i = 0; i < width; ++i)
                sum += double(r[j * block + at + i]) * r[j * block + at + i];
            level[b] = float(std::sqrt(sum / width)) / (unit * gains[j]);
            at += width;
        }
        auto& indices = out.bark[std::size_t(ch)][std::size_t(j)];
        const bool useHistory = bark_.quantise(type, level, history, indices.data());
        out.barkUseHistory[std::size_t(ch)][std::size_t(j)] = useHistory ? 1 : 0;
        // Writes this sub-block's envelope times gain into scale_ and advances the bark history
        // that the next sub-block's choice reads.
        dequantiser_.barkEnvelope(type, indices.data(), useHistory, history, gains[j],
            scale_.data() + ch * mode_.size + j * block);
    }
}

void FrameEncoder::encode(const float* const* x, int type, int windowType, int nextSlope, FrameParams& out)
{
    const int channels = layout_.channels();
    const int n = mode_.size * channels;
    out.windowType = windowType;
    transform(x, type, windowType, nextSlope);
    for (int c = 0; c < channels; ++c)
        envelope(type, c, out);
    // Peaks are searched with the squared LPC envelope as weight, so residual errors count at the
    // size they reach after the decoder multiplies by it.
    for (int i = 0; i < n; ++i)
        weight_[std::size_t(i)] = lpc_[std::size_t(i)] * lpc_[std::size_t(i)];
    if (type == Long) {
        float* peaks = target_.data();
        peakSearch_.search(residual_.data(), weight_.data(), out, peaks);
        // The decoder adds peaks after the bark scaling but before the LPC envelope, so levels
        // must fit gains and bark to the residual without them.
        for (int i = 0; i < n; ++i)
            residual_[std::size_t(i)] -= peaks[i];
    }
    for (int c = 0; c < channels; ++c)
        levels(type, c, out);
    for (int i = 0; i < n; ++i) {
        const float s = scale_[std::size_t(i)];
        const float e = lpc_[std::size_t(i)] * s;
        // A degenerate envelope gives a value nothing can code: leave it out.
        const bool usable = std::fabs(s) > 1e-20f && std::isfinite(e * e) && std::isfinite(residual_[std::size_t(i)]);
        // The target is what the decoder will multiply by scale_, and the weight is the square of
        // the total scale, so the search minimises error in the spectrum itself.
        target_[std::size_t(i)] = usable ? residual_[std::size_t(i)] / s : 0.0f;
        weight_[std::size_t(i)] = usable ? e * e : 0.0f;
    }
    vectors_[std::size_t(type)]->quantise(target_.data(), weight_.data(), out.mainCoeffs.data());
}

} // namespace twinvq
