/*
 * Maps a stream format to one of nine fixed parameter rows and fills a ModeSpec from it, looking
 * each named table up in Tables. rowFor does the matching for both exists and make, so the two
 * agree on which formats count. make copies the row's numbers and turns each table name into a
 * span over the Tables object's own storage, so that object must outlive the ModeSpec it filled. A
 * name that Tables does not hold as that element type gives an empty span rather than a failure.
 */
#include "twinvq/ModeSpec.h"

#include "twinvq/Encoder.h"
#include "twinvq/Tables.h"

#include <string>

namespace twinvq {

namespace {
// One frame type's entry: sub-block count, bark table names, envelope coefficient and bit counts,
// the spectrum codebook name prefix and its row stride.
struct TypeRow {
    int sub;
    const char* bark;
    const char* barkCb;
    int coefs;
    int bits;
    const char* cb;  // prefix; "0"/"1" appended
    int stride;
};

// One mode: its sample rate, per-channel bitrate, three frame types, frame size, and LSP and peak
// parameters, with every table given by name.
struct ModeRow {
    int rate;
    int kbps;
    TypeRow types[3];
    int size;
    int order;
    const char* lsp;
    int bit0, bit1, bit2, split;
    const char* shape;
    int periodBits, shapeBits, shapeLen, gainBits, perToWidth;
};

// The decoder's mode tables, short, medium and long frame types in turn.
constexpr ModeRow kModes[] = {
    {8000, 8, {{8, "bark_tab_s08_64", "fcb08s", 1, 5, "cb0808s", 18}, {2, "bark_tab_m08_256", "fcb08m", 2, 5, "cb0808m", 16},
                  {1, "bark_tab_l08_512", "fcb08l", 3, 6, "cb0808l", 17}},
        512, 12, "lsp08", 1, 5, 3, 3, "shape08", 8, 28, 20, 6, 40},
    {11025, 8, {{8, "bark_tab_s11_64", "fcb11s", 1, 5, "cb1108s", 29}, {2, "bark_tab_m11_256", "fcb11m", 2, 5, "cb1108m", 24},
                   {1, "bark_tab_l11_512", "fcb11l", 3, 6, "cb1108l", 27}},
        512, 16, "lsp11", 1, 6, 4, 3, "shape11", 9, 36, 30, 7, 90},
    {11025, 10, {{8, "bark_tab_s11_64", "fcb11s", 1, 5, "cb1110s", 21}, {2, "bark_tab_m11_256", "fcb11m", 2, 5, "cb1110m", 18},
                    {1, "bark_tab_l11_512", "fcb11l", 3, 6, "cb1110l", 20}},
        512, 16, "lsp11", 1, 6, 4, 3, "shape11", 9, 36, 30, 7, 90},
    {16000, 16, {{8, "bark_tab_s16_128", "fcb16s", 1, 5, "cb1616s", 16}, {2, "bark_tab_m16_512", "fcb16m", 2, 5, "cb1616m", 15},
                    {1, "bark_tab_l16_1024", "fcb16l", 3, 6, "cb1616l", 16}},
        1024, 16, "lsp16", 1, 6, 4, 3, "shape16", 9, 56, 60, 7, 180},
    {22050, 20, {{8, "bark_tab_s22_128", "fcb22s_1", 1, 6, "cb2220s", 18}, {2, "bark_tab_m22_512", "fcb22m_1", 2, 6, "cb2220m", 17},
                    {1, "bark_tab_l22_1024", "fcb22l_1", 4, 6, "cb2220l", 18}},
        1024, 16, "lsp22_1", 1, 6, 4, 3, "shape22_1", 9, 56, 36, 7, 144},
    {22050, 24, {{8, "bark_tab_s22_128", "fcb22s_1", 1, 6, "cb2224s", 15}, {2, "bark_tab_m22_512", "fcb22m_1", 2, 6, "cb2224m", 14},
                    {1, "bark_tab_l22_1024", "fcb22l_1", 4, 6, "cb2224l", 15}},
        1024, 16, "lsp22_1", 1, 6, 4, 3, "shape22_1", 9, 56, 36, 7, 144},
    {22050, 32, {{4, "bark_tab_s22_128", "fcb22s_2", 1, 6, "cb2232s", 11}, {2, "bark_tab_m22_256", "fcb22m_2", 2, 6, "cb2232m", 11},
                    {1, "bark_tab_l22_512", "fcb22l_2", 4, 6, "cb2232l", 12}},
        512, 16, "lsp22_2", 1, 6, 4, 4, "shape22_2", 9, 56, 36, 7, 72},
    {44100, 40, {{16, "bark_tab_s44_128", "fcb44s", 1, 6, "cb4440s", 18}, {4, "bark_tab_m44_512", "fcb44m", 2, 6, "cb4440m", 17},
                    {1, "bark_tab_l44_2048", "fcb44l", 4, 6, "cb4440l", 17}},
        2048, 20, "lsp44", 1, 6, 4, 4, "shape44", 9, 84, 54, 7, 432},
    {44100, 48, {{16, "bark_tab_s44_128", "fcb44s", 1, 6, "cb4448s", 15}, {4, "bark_tab_m44_512", "fcb44m", 2, 6, "cb4448m", 14},
                    {1, "bark_tab_l44_2048", "fcb44l", 4, 6, "cb4448l", 14}},
        2048, 20, "lsp44", 1, 6, 4, 4, "shape44", 9, 84, 54, 7, 432},
};

const ModeRow* rowFor(const StreamFormat& format)
{
    // Only mono and stereo are matched; any other channel count finds no row.
    if (format.channels != 1 && format.channels != 2)
        return nullptr;
    for (const ModeRow& row : kModes) {
        // The total bitrate must equal the row's per-channel rate times the channel count. 44100
        // Hz stereo at 96 kbps matches the 48 kbps row, while 44100 Hz mono at 96 kbps matches
        // none. Rate and kbps pairs are distinct across rows, so at most one row matches.
        if (row.rate == format.sampleRate && row.kbps * format.channels == format.totalKbps)
            return &row;
    }
    return nullptr;
}
}

bool ModeSpec::exists(const StreamFormat& format)
{
    return rowFor(format) != nullptr;
}

bool ModeSpec::make(const Tables& tables, const StreamFormat& format, ModeSpec& spec)
{
    const ModeRow* found = rowFor(format);
    if (!found)
        return false;
    const ModeRow& row = *found;
    for (int t = 0; t < 3; ++t) {
        const TypeRow& tr = row.types[t];
        FrameTypeSpec& ts = spec.types[t];
        ts.subBlocks = tr.sub;
        ts.barkBands = tables.u16(tr.bark);
        ts.barkCoefs = tr.coefs;
        ts.barkBits = tr.bits;
        ts.barkCodebook = tables.i16(tr.barkCb);
        // A digit is appended to the prefix to name each table of the pair, so "cb0808s" reads the
        // tables "cb0808s0" and "cb0808s1".
        ts.cb0 = tables.i16(std::string(tr.cb) + "0");
        ts.cb1 = tables.i16(std::string(tr.cb) + "1");
        ts.cbStride = tr.stride;
    }
    spec.size = row.size;
    spec.lspOrder = row.order;
    spec.lspCodebook = tables.f32(row.lsp);
    spec.lspHistBits = row.bit0;
    spec.lspFirstBits = row.bit1;
    spec.lspSecondBits = row.bit2;
    spec.lspSplit = row.split;
    spec.peakCodebook = tables.i16(row.shape);
    spec.peakPeriodBits = row.periodBits;
    spec.peakShapeBits = row.shapeBits;
    spec.peakShapeLength = row.shapeLen;
    spec.peakGainBits = row.gainBits;
    spec.peakPeriodToWidth = row.perToWidth;
    // Set only for the 22050 Hz, 32 kbps row.
    spec.peakWidthRounded = row.rate == 22050 && row.kbps == 32;
    spec.sampleRate = row.rate;
    spec.kbpsPerChannel = row.kbps;
    return true;
    return false;
}

} // namespace twinvq
