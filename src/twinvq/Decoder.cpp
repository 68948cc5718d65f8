/*
 * Rebuilds a frame's spectrum from its fields, then synthesises samples from it. Per channel, the
 * dequantised codebook vectors are scaled by each sub-block's bark envelope times gain. Long
 * frames then get the periodic peaks added, and the whole channel is scaled by the LPC envelope
 * from the LSPs. Bark history (per frame type and channel) and LSP history (per channel) carry
 * over between calls, so frames must be decoded in stream order.
 */
#include "twinvq/Decoder.h"

namespace twinvq {

Decoder::Decoder(const ModeSpec& mode, const FrameLayout& layout, const Tables& tables)
    : mode_(mode)
    , layout_(layout)
    , dequantiser_(mode, layout, tables.peakRounding())
    , lpc_(mode)
    , synthesis_(mode, layout.channels())
    , spectrum_(std::size_t(mode.size * layout.channels()))
    , envelope_(std::size_t(mode.size))
{
    // FrameEncoder seeds its bark history with the same 0.1, which keeps its predictions in step
    // with this decoder from the first frame.
    for (auto& type : barkHistory_)
        for (auto& ch : type)
            ch.fill(0.1f);
}

void Decoder::spectrum(const FrameParams& f, float* out)
{
    const int type = kFrameTypeOfWindow[std::size_t(f.windowType)];
    const int sub = mode_.types[std::size_t(type)].subBlocks;
    const int block = mode_.blockSize(type);
    const int channels = layout_.channels();
    float gains[FrameParams::maxChannels * FrameParams::maxSubBlocks];
    float shape[60 * 2 * 4] = {};
    dequantiser_.spectrum(type, f.mainCoeffs.data(), out);
    dequantiser_.gains(type, f.gain.data(), f.subGain.data(), gains);
    if (type == Long)
        dequantiser_.peakShape(f.peakCoeffs.data(), shape);
    for (int c = 0; c < channels; ++c) {
        float* chunk = out + mode_.size * c;
        for (int j = 0; j < sub; ++j) {
            dequantiser_.barkEnvelope(type, f.bark[std::size_t(c)][std::size_t(j)].data(),
                f.barkUseHistory[std::size_t(c)][std::size_t(j)] != 0, barkHistory_[std::size_t(type)][std::size_t(c)].data(),
                gains[sub * c + j], envelope_.data());
            // envelope_ is reused: first for one sub-block's bark envelope, later for the LPC
            // envelope of one block length that every sub-block shares.
            for (int i = 0; i < block; ++i)
                chunk[block * j + i] *= envelope_[std::size_t(i)];
        }
        if (type == Long)
            dequantiser_.addPeaks(f.peakPeriod[std::size_t(c)], f.peakGain[std::size_t(c)],
                shape + c * mode_.peakShapeLength, chunk);
        float lsp[20];
        dequantiser_.lsp(f.lspFirst[std::size_t(c)], f.lspSecond[std::size_t(c)].data(), f.lspHistory[std::size_t(c)], lsp,
            lspHistory_[std::size_t(c)].data());
        lpc_.evaluate(lsp, type, envelope_.data());
        for (int j = 0; j < sub; ++j)
            for (int i = 0; i < block; ++i)
                chunk[block * j + i] *= envelope_[std::size_t(i)];
    }
}

void Decoder::decode(const FrameParams& f, float* const* out)
{
    spectrum(f, spectrum_.data());
    const int type = kFrameTypeOfWindow[std::size_t(f.windowType)];
    synthesis_.frame(type, f.windowType, spectrum_.data(), out);
}

} // namespace twinvq
