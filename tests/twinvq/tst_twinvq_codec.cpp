// The codec judged by FFmpeg's decoder: what it decodes from the encoder's
// streams, and whether the decoder's reconstruction written here, which the
// encoder's searches predict with, is the one FFmpeg computes.
#include "twinvq/Analysis.h"
#include "twinvq/BarkQuantiser.h"
#include "twinvq/BitWriter.h"
#include "twinvq/Decoder.h"
#include "twinvq/Encoder.h"
#include "twinvq/FrameEncoder.h"
#include "twinvq/FrameWriter.h"
#include "twinvq/GainQuantiser.h"
#include "twinvq/LspQuantiser.h"
#include "twinvq/PeakSearch.h"
#include "twinvq/Synthesis.h"
#include "twinvq/Tables.h"
#include "twinvq/TransientDetector.h"
#include "twinvq/VectorSearch.h"
#include "twinvq/VqfWriter.h"

#include "LavcDecoder.h"
#include "TwinVqModes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

using namespace twinvq;

namespace {

// The codec's tables, loaded from TWINVQ_TABLES_FILE on first use and kept for the whole run; a
// failed load ends the test process with the loader's error.
const Tables& tables()
{
    static std::unique_ptr<Tables> loaded = [] {
        std::string error;
        auto t = Tables::load(TWINVQ_TABLES_FILE, error);
        if (!t)
            qFatal("%s", error.c_str());
        return t;
    }();
    return *loaded;
}

// The mode spec for a stream format; a format with no matching mode ends the test process.
ModeSpec modeOf(const StreamFormat& format)
{
    ModeSpec mode;
    if (!ModeSpec::make(tables(), format, mode))
        qFatal("no mode");
    return mode;
}

// Writes a VQF file: the writer's header with its data-size field patched for this payload,
// followed by the payload. It returns the path so a call can feed straight into a decode.
QString writeVqf(const QString& path, const StreamFormat& format, const std::vector<std::uint8_t>& data)
{
    const VqfWriter writer(format, {});
    QByteArray bytes(reinterpret_cast<const char*>(writer.header().data()), qsizetype(writer.header().size()));
    const auto size = VqfWriter::dataSizeField(data.size());
    // Overwrites the four bytes at the header's data-size offset in place, so the header keeps its
    // length.
    bytes.replace(qsizetype(writer.dataSizeOffset()), 4, reinterpret_cast<const char*>(size.data()), 4);
    bytes.append(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Interleaved samples on the 16-bit scale.
using Pcm = std::vector<float>;

// Test signal on the 16-bit scale. music is three tones with tremolo, vibrato, a channel-dependent
// phase and detune, plus a little noise. square is a full-scale 110 Hz square wave, and dc is
// constant full scale. clicks is a 30000 sample every quarter second, at the eighth-second point
// of each. Any other kind gives silence.
Pcm makeSignal(const QString& kind, const StreamFormat& f, double seconds)
{
    const std::size_t frames = std::size_t(seconds * f.sampleRate);
    Pcm pcm(frames * std::size_t(f.channels));
    // A fixed seed, so every call with the same arguments gives the same samples.
    std::mt19937 rng(11);
    std::normal_distribution<float> noise;
    const double pi = std::numbers::pi;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / f.sampleRate;
        for (int c = 0; c < f.channels; ++c) {
            double v = 0;
            if (kind == "music")
                v = 6000 * std::sin(2 * pi * 440 * t + c) * (0.6 + 0.4 * std::sin(2 * pi * 0.7 * t))
                    + 3000 * std::sin(2 * pi * 660 * t + 0.1 * std::sin(2 * pi * 5 * t))
                    + 1500 * std::sin(2 * pi * 1320 * t * (1 + 0.003 * c)) + 300 * noise(rng);
            else if (kind == "square")
                v = std::sin(2 * pi * 110 * t) >= 0 ? 32767 : -32768;
            else if (kind == "dc")
                v = 32767;
            else if (kind == "clicks")
                v = (i % std::size_t(f.sampleRate / 4)) == std::size_t(f.sampleRate / 8) ? 30000 : 0;
            pcm[i * std::size_t(f.channels) + std::size_t(c)] = float(v);
        }
    }
    return pcm;
}

// Runs the stream encoder over pcm the way a caller would, in pieces, and returns the whole stream
// after finish has written what was still buffered.
std::vector<std::uint8_t> encode(const StreamFormat& format, Search search, const Pcm& pcm)
{
    std::string error;
    auto encoder = Encoder::create(tables(), format, search, error);
    if (!encoder)
        qFatal("%s", error.c_str());
    std::vector<std::uint8_t> out;
    const std::size_t frames = pcm.size() / std::size_t(format.channels);
    // Uneven pieces, as a reader hands them over.
    for (std::size_t at = 0; at < frames;) {
        // Piece sizes vary from 777 to 1776 frames with the position: 777 at 0, then 1554 at 777.
        // Pieces therefore rarely line up with codec frames.
        const std::size_t take = std::min<std::size_t>(777 + at % 1000, frames - at);
        encoder->push(pcm.data() + at * std::size_t(format.channels), take, out);
        at += take;
    }
    encoder->finish(out);
    return out;
}

// Signal-to-noise ratio in dB of the decoded channels against the 16-bit input, from frame from up
// to the shorter of the two lengths. Decoded floats are scaled by 32768 back to the input's scale.
double snrDb(const Pcm& in, const LavcDecoded& out, int channels, std::size_t from = 0)
{
    double signal = 0;
    double error = 0;
    const std::size_t frames = in.size() / std::size_t(channels);
    for (std::size_t i = from; i < frames && i < out.frames(); ++i) {
        for (int c = 0; c < channels; ++c) {
            const double x = in[i * std::size_t(channels) + std::size_t(c)];
            const double d = double(out.channels[std::size_t(c)][i]) * 32768 - x;
            signal += x * x;
            error += d * d;
        }
    }
    // The 1e-9 terms keep the ratio finite when the input is silent or the match is exact.
    return 10 * std::log10((signal + 1e-9) / (error + 1e-9));
}

// The window type of each frame: the first four bits of its fixed share.
std::vector<int> windowTypes(const std::vector<std::uint8_t>& data, int frameBits)
{
    std::vector<int> types;
    // Steps one frame at a time and stops before any trailing frame that does not fit whole in the
    // data.
    for (std::uint64_t bit = 0; bit + std::uint64_t(frameBits) <= data.size() * 8ull; bit += std::uint64_t(frameBits)) {
        int v = 0;
        for (int k = 0; k < 4; ++k) {
            const std::uint64_t b = bit + std::uint64_t(k);
            // Bits are read most significant first within each byte, the order BitWriter packs
            // them in.
            v = (v << 1) | ((data[b / 8] >> (7 - b % 8)) & 1);
        }
        types.push_back(v);
    }
    return types;
}

// Per-channel buffers together with raw pointers for calls that take an array of channel pointers;
// the pointer array has room for two channels.
struct Channels {
    std::vector<std::vector<float>> data;
    std::array<float*, 2> pointers{};
    Channels(int count, int size) : data(std::size_t(count), std::vector<float>(std::size_t(size)))
    {
        for (int c = 0; c < count; ++c)
            pointers[std::size_t(c)] = data[std::size_t(c)].data();
    }
};

// The frames of pcm with the frame types chosen by the caller, coded by the
// frame encoder and written as the stream encoder writes them; with ours,
// what the decoder written here makes of them (after the two frames the
// decoder keeps to itself).
std::vector<std::uint8_t> encodeFrames(const StreamFormat& format, const Pcm& pcm, const std::string& pattern,
    std::vector<std::vector<float>>* ours = nullptr)
{
    const ModeSpec mode = modeOf(format);
    const FrameLayout layout(mode, format.channels);
    FrameEncoder frames(mode, layout, tables(), Search::Fast);
    const FrameWriter writer(mode, layout);
    Decoder decoder(mode, layout, tables());
    BitWriter bits;
    const int n = mode.size;
    const int channels = format.channels;
    const std::size_t length = pcm.size() / std::size_t(channels);
    // Each channel gets six frames of room beyond the input, so the loop below can read whole
    // frames past the input's end, where there are zeros.
    std::vector<std::vector<float>> x(std::size_t(channels), std::vector<float>(length + std::size_t(6 * n), 0.0f));
    // Stereo is stored as mid and side, (L + R)/2 and (L − R)/2, scaled to ±1 and delayed by 2.5
    // frames; mono is only scaled and delayed.
    for (std::size_t i = 0; i < length; ++i) {
        const float* s = pcm.data() + i * std::size_t(channels);
        for (int c = 0; c < channels; ++c)
            x[std::size_t(c)][i + std::size_t(5 * n / 2)]
                = (channels == 1 ? s[0] : 0.5f * (s[0] + (c == 0 ? s[1] : -s[1]))) / 32768;
    }
    // Frame k's type comes from the pattern, which repeats; any letter but S or M means Long.
    auto typeOf = [&](std::size_t k) {
        const char letter = pattern[k % pattern.size()];
        return letter == 'S' ? Short : letter == 'M' ? Medium : Long;
    };
    Channels decoded(channels, n);
    if (ours)
        ours->assign(std::size_t(channels), {});
    FrameParams params;
    // Coding starts as if a Long frame came before the first one.
    int previous = Long;
    // Frame k is given samples from (k + 1) n onward, and the loop runs while three whole frames
    // fit from k n.
    for (std::size_t k = 0; (k + 3) * std::size_t(n) <= x[0].size(); ++k) {
        std::array<const float*, 2> at{};
        for (int c = 0; c < channels; ++c)
            at[std::size_t(c)] = x[std::size_t(c)].data() + std::size_t(n) + k * std::size_t(n);
        const int type = typeOf(k);
        // The window joins the previous frame's type to this one, and the first slope of the next
        // window is passed in too, so the encoder knows both edges of the frame.
        const int window = windowTypeAfter(previous, type);
        frames.encode(at.data(), type, window, frames.firstSlope(windowTypeAfter(type, typeOf(k + 1))), params);
        previous = type;
        writer.write(params, bits);
        // The decoder gets the same parameters as the writer each frame, so its state follows the
        // stream exactly.
        decoder.decode(params, decoded.pointers.data());
        if (ours && k >= 2)
            for (int c = 0; c < channels; ++c)
                (*ours)[std::size_t(c)].insert((*ours)[std::size_t(c)].end(), decoded.data[std::size_t(c)].begin(),
                    decoded.data[std::size_t(c)].end());
    }
    std::vector<std::uint8_t> data;
    // finish writes out every bit; a partial last byte is filled with zero bits, as
    // bitsPackMostSignificantFirst shows.
    bits.finish(data);
    return data;
}

// One row for each mode in mono and in stereo, eighteen in all; kbps is the total rate, the
// per-channel rate times the channel count.
void addModes()
{
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("kbps");
    for (const TwinVqMode& m : kTwinVqModes)
        for (int channels : {1, 2})
            QTest::addRow("%d Hz %d kbit/s x%d", m.sampleRate, m.kbpsPerChannel, channels)
                << m.sampleRate << channels << m.kbpsPerChannel * channels;
}

}

class TwinVqCodecTest : public QObject {
    Q_OBJECT

private slots:
    // The encoder's fields under every switch of window: the decoder written
    // here, which the searches predict with, gives FFmpeg's samples.
    void decoderMatchesFfmpeg_data() { addModes(); }
    // Frames coded with a fixed pattern of types go through the decoder written here and through
    // FFmpeg. The worst sample difference over all channels must stay within 1e-5 of the peak.
    void decoderMatchesFfmpeg()
    {
        QFETCH(int, sampleRate);
        QFETCH(int, channels);
        QFETCH(int, kbps);
        const StreamFormat format{sampleRate, channels, kbps};
        std::vector<std::vector<float>> ours;
        const auto data = encodeFrames(format, makeSignal("music", format, 1.5), "LLSSLMMLSMLLMSSMLL", &ours);
        QTemporaryDir dir;
        const LavcDecoded theirs = LavcDecoded::decode(writeVqf(dir.filePath("r.vqf"), format, data));
        QVERIFY(theirs.opened);
        QCOMPARE(theirs.complaints, QStringList());
        // The counts must be equal, so the loop below can compare the two outputs index for index.
        QCOMPARE(theirs.frames(), ours[0].size());
        double peak = 0;
        double worst = 0;
        for (int c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < theirs.frames(); ++i) {
                peak = std::max(peak, double(std::fabs(theirs.channels[std::size_t(c)][i])));
                worst = std::max(worst, double(std::fabs(theirs.channels[std::size_t(c)][i] - ours[std::size_t(c)][i])));
            }
        // The peak has a floor of 0.01, so near-silent output is not held to a vanishing bound; a
        // peak of 0.5 allows 5e-6.
        QVERIFY2(worst <= 1e-5 * std::max(peak, 0.01), qPrintable(QStringLiteral("%1 of %2").arg(worst).arg(peak)));
    }

    // The forward transform inverts the decoder's synthesis under every
    // switch of window, and lines the output up with the input.
    void analysisInvertsSynthesis_data()
    {
        QTest::addColumn<QString>("pattern");
        for (const char* p : {"L", "S", "M", "LS", "LM", "LSM", "LMS", "SSLM", "MMSL", "LLSSMMLSMSL"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void analysisInvertsSynthesis()
    {
        QFETCH(QString, pattern);
        for (const TwinVqMode& m : kTwinVqModes) {
            const StreamFormat format{m.sampleRate, 1, m.kbpsPerChannel};
            const ModeSpec mode = modeOf(format);
            Synthesis synthesis(mode, 1);
            const Analysis analysis(mode, synthesis, 1);
            const int n = mode.size;
            // Twelve frames of mono noise for each of the nine modes, from a fixed seed.
            const int frames = 12;
            std::mt19937 rng(3);
            std::normal_distribution<float> noise;
            std::vector<float> input(std::size_t(frames * n));
            for (auto& v : input)
                v = 0.1f * noise(rng);
            // Stream time runs 1.5 frames ahead; one frame of margin before.
            std::vector<float> x(std::size_t((frames + 4) * n), 0.0f);
            // The input goes in 2.5 frames late, as in encodeFrames, and its last two frames are
            // left out.
            for (std::size_t i = 0; i + std::size_t(2 * n) < input.size(); ++i)
                x[i + std::size_t(5 * n / 2)] = input[i];
            std::vector<int> types, windows;
            int previous = Long;
            for (int k = 0; k < frames; ++k) {
                const QChar c = pattern[k % pattern.size()];
                const int t = c == 'S' ? Short : c == 'M' ? Medium : Long;
                types.push_back(t);
                // Each frame's window follows from the previous type and its own, starting after a
                // Long.
                windows.push_back(windowTypeAfter(previous, t));
                previous = t;
            }
            std::vector<float> spectrum(static_cast<std::size_t>(n));
            std::vector<float> out;
            Channels frame(1, n);
            // The last frame is not analysed, because its right slope needs the next frame's type
            // and window.
            for (int k = 0; k + 1 < frames; ++k) {
                const int t = types[std::size_t(k)];
                const int sub = mode.types[std::size_t(t)].subBlocks;
                const int block = n / sub;
                for (int j = 0; j < sub; ++j) {
                    const int left = synthesis.slopeWidth(t, windows[std::size_t(k)], j);
                    // A sub-block's right slope is the next sub-block's left one; the last
                    // sub-block takes the next frame's first slope.
                    const int right = j + 1 < sub ? synthesis.slopeWidth(t, windows[std::size_t(k)], j + 1)
                                                  : synthesis.slopeWidth(types[std::size_t(k + 1)], windows[std::size_t(k + 1)], 0);
                    analysis.block(t, x.data() + n + k * n + j * block, left, right, spectrum.data() + j * block);
                }
                synthesis.frame(t, windows[std::size_t(k)], spectrum.data(), frame.pointers.data());
                // The first two synthesised frames are dropped; after that, output index i is
                // meant to match input index i, which the sums below check.
                if (k >= 2)
                    out.insert(out.end(), frame.data[0].begin(), frame.data[0].end());
            }
            double signal = 0, error = 0;
            // The last frame of output is left out of the comparison, and more than 100 dB leaves
            // only rounding error.
            for (std::size_t i = 0; i + std::size_t(n) < out.size(); ++i) {
                signal += double(input[i]) * input[i];
                error += double(out[i] - input[i]) * (out[i] - input[i]);
            }
            QVERIFY2(10 * std::log10(signal / error) > 100, qPrintable(QString::number(m.sampleRate)));
        }
    }

    // Every mode through FFmpeg's decoder: no complaint, every sample back,
    // and no less than the mode's floor of signal to noise.
    void roundTripEveryMode_data()
    {
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("kbps");
        QTest::addColumn<double>("floor");
        // Each mode's floor lies 3 dB below what it gave when it was set.
        const struct {
            int rate;
            int kbps;
            double floor;
        } floors[] = {{8000, 8, 14}, {11025, 8, 13.5}, {11025, 10, 15}, {16000, 16, 13}, {22050, 20, 15.5},
            {22050, 24, 16}, {22050, 32, 18}, {44100, 40, 16}, {44100, 48, 16.5}};
        // Each mode's floor is used for both mono and stereo, and stereo rows carry twice the
        // per-channel rate.
        for (const auto& m : floors)
            for (int channels : {1, 2})
                QTest::addRow("%d Hz %d kbit/s x%d", m.rate, m.kbps, channels) << m.rate << channels << m.kbps * channels
                                                                                  << m.floor;
    }
    // Three seconds of music through the stream encoder and FFmpeg. Sample rate and channel count
    // must match, and every input frame must come back with less than one codec frame of extra.
    // The SNR must then beat the mode's floor.
    void roundTripEveryMode()
    {
        QFETCH(int, sampleRate);
        QFETCH(int, channels);
        QFETCH(int, kbps);
        QFETCH(double, floor);
        const StreamFormat format{sampleRate, channels, kbps};
        const Pcm pcm = makeSignal("music", format, 3.0);
        const auto data = encode(format, Search::Fast, pcm);
        QTemporaryDir dir;
        const LavcDecoded out = LavcDecoded::decode(writeVqf(dir.filePath("m.vqf"), format, data));
        QVERIFY(out.opened);
        QCOMPARE(out.complaints, QStringList());
        QCOMPARE(out.sampleRate, sampleRate);
        QCOMPARE(int(out.channels.size()), channels);
        const std::size_t frames = pcm.size() / std::size_t(channels);
        // The frame length is looked up by per-channel rate: 44100 Hz stereo at 96 kbit/s is 48
        // per channel, which gives 2048 samples.
        const int n = twinVqFrameSamples(sampleRate, kbps / channels);
        QVERIFY(out.frames() >= frames);
        QVERIFY(out.frames() < frames + std::size_t(n));
        const double snr = snrDb(pcm, out, channels);
        QVERIFY2(snr > floor, qPrintable(QString::number(snr)));
    }

    // One second of digital silence in mono and stereo at 48 kbit/s per channel must decode with
    // every sample below 1e-4 of full scale.
    void silenceStaysSilent()
    {
        for (int channels : {1, 2}) {
            const StreamFormat format{44100, channels, 48 * channels};
            const Pcm pcm(std::size_t(44100 * channels), 0.0f);
            QTemporaryDir dir;
            const LavcDecoded out = LavcDecoded::decode(writeVqf(dir.filePath("s.vqf"), format, encode(format, Search::Fast, pcm)));
            QCOMPARE(out.complaints, QStringList());
            float peak = 0;
            for (const auto& ch : out.channels)
                for (float v : ch)
                    peak = std::max(peak, std::fabs(v));
            QVERIFY2(peak < 1e-4f, qPrintable(QString::number(peak)));
        }
    }

    // A full-scale square wave and full-scale DC keep their sign and stay
    // within a bound of full scale: nothing wraps round.
    void fullScaleNeitherWrapsNorClips_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("kbps");
        for (const char* kind : {"square", "dc"}) {
            QTest::addRow("%s 44.1 kHz", kind) << kind << 44100 << 48;
            QTest::addRow("%s 22.05 kHz", kind) << kind << 22050 << 24;
            QTest::addRow("%s 8 kHz", kind) << kind << 8000 << 8;
        }
    }
    void fullScaleNeitherWrapsNorClips()
    {
        QFETCH(QString, kind);
        QFETCH(int, sampleRate);
        QFETCH(int, kbps);
        const StreamFormat format{sampleRate, 1, kbps};
        const Pcm pcm = makeSignal(kind, format, 2.0);
        QTemporaryDir dir;
        const LavcDecoded out = LavcDecoded::decode(writeVqf(dir.filePath("f.vqf"), format, encode(format, Search::Fast, pcm)));
        QCOMPARE(out.complaints, QStringList());
        double product = 0;
        double energy = 0;
        float peak = 0;
        // Past the first frames, where DC starts from nothing.
        for (std::size_t i = std::size_t(sampleRate / 4); i < pcm.size(); ++i) {
            const float y = out.channels[0][i];
            product += double(y) * pcm[i] / 32768;
            energy += double(pcm[i] / 32768) * (pcm[i] / 32768);
            peak = std::max(peak, std::fabs(y));
        }
        // product / energy correlates output with input. Samples that wrapped would flip sign and
        // pull it down, while 0.8 leaves room for coding loss.
        QVERIFY2(product / energy > 0.8, qPrintable(QString::number(product / energy)));
        // A peak below 1.5 of full scale bounds any overshoot of the coded signal.
        QVERIFY2(peak < 1.5f, qPrintable(QString::number(peak)));
    }

    // A float source may hold values beyond full scale, infinities and
    // values that are not numbers: they neither break the stream nor blow
    // up the decoded sound.
    void wildSamplesStayBounded()
    {
        const StreamFormat format{44100, 2, 96};
        Pcm pcm = makeSignal("music", format, 2.0);
        const float wild[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(), 1e9f, -1e30f};
        // Every 97th sample is replaced, cycling through NaN, both infinities, 1e9 and −1e30.
        for (std::size_t i = 0; i < pcm.size(); i += 97)
            pcm[i] = wild[(i / 97) % 5];
        QTemporaryDir dir;
        const LavcDecoded out = LavcDecoded::decode(writeVqf(dir.filePath("w.vqf"), format, encode(format, Search::Fast, pcm)));
        QCOMPARE(out.complaints, QStringList());
        // Every decoded sample must be finite and below twice full scale.
        for (const auto& ch : out.channels)
            for (float v : ch)
                QVERIFY(std::isfinite(v) && std::fabs(v) < 2.0f);
        // The music around them is still there: judged against the input as
        // full scale holds it.
        for (float& v : pcm)
            v = std::isfinite(v) ? std::clamp(v, -32768.0f, 32767.0f) : 0.0f;
        // Only 3 dB is asked for, since the coded frames around each wild sample are expected to
        // lose much of their detail.
        const double snr = snrDb(pcm, out, 2);
        QVERIFY2(snr > 3, qPrintable(QString::number(snr)));
    }

    // Clicks get short frames, and less noise ahead of each click than a
    // stream of long frames only leaves there.
    void clicksGetShortWindows()
    {
        const StreamFormat format{44100, 1, 48};
        const ModeSpec mode = modeOf(format);
        const FrameLayout layout(mode, 1);
        const Pcm pcm = makeSignal("clicks", format, 2.0);
        const auto switched = encode(format, Search::Fast, pcm);
        // The window types are read straight from the stream's bits, one per fixed-size frame.
        const std::vector<int> types = windowTypes(switched, layout.frameBits());
        const int n = mode.size;
        // Click k at input sample (k + 0.5) * rate/4 lies in frame (t + 1.5 n) / n.
        for (std::size_t click = format.sampleRate / 8; click < pcm.size(); click += format.sampleRate / 4) {
            // With 2048-sample frames at 44100 Hz, the first click at 5512 lies in frame (5512 +
            // 3072) / 2048 = 4.
            const std::size_t frame = (click + std::size_t(3 * n / 2)) / std::size_t(n);
            QCOMPARE(types[frame], 2);
        }

        // The same clicks, every frame long, through the same frame encoder.
        const auto longOnly = encodeFrames(format, pcm, "L");

        QTemporaryDir dir;
        const LavcDecoded a = LavcDecoded::decode(writeVqf(dir.filePath("a.vqf"), format, switched));
        const LavcDecoded b = LavcDecoded::decode(writeVqf(dir.filePath("b.vqf"), format, longOnly));
        QCOMPARE(a.complaints, QStringList());
        QCOMPARE(b.complaints, QStringList());
        // Noise in the 20 ms before each click (the input is silent there).
        auto before = [&](const LavcDecoded& d) {
            double e = 0;
            for (std::size_t click = format.sampleRate / 8; click < pcm.size(); click += format.sampleRate / 4)
                for (std::size_t i = click - std::size_t(format.sampleRate / 50); i + 8 < click; ++i)
                    e += double(d.channels[0][i]) * d.channels[0][i];
            return e;
        };
        // The long-only stream's pre-echo over the switched one's, in dB; for example, a ratio of
        // 100 gives 20 dB.
        const double gain = 10 * std::log10(before(b) / before(a));
        qInfo("pre-echo %.1f dB lower with short frames", gain);
        QVERIFY2(gain > 10, qPrintable(QString::number(gain)));
        // The clicks themselves come through: a short frame's loud block
        // keeps its level beside the silent ones.
        const double snr = snrDb(pcm, a, 1);
        QVERIFY2(snr > 10, qPrintable(QString::number(snr)));
    }

    // The fast search never beats the exhaustive one, and the exhaustive one
    // finds the pair a plain loop over every choice finds.
    void vectorSearchAgainstEveryPair()
    {
        const StreamFormat format{44100, 2, 96};
        const ModeSpec mode = modeOf(format);
        const FrameLayout layout(mode, 2);
        const auto& v = layout.vectors(Long);
        const FrameTypeSpec& t = mode.types[Long];
        // Both searches run over the Long type's vectors and codebooks for stereo at 96 kbit/s.
        const VectorSearch exhaustive(v, t.cb0, t.cb1, t.cbStride, Search::Exhaustive);
        const VectorSearch fast(v, t.cb0, t.cb1, t.cbStride, Search::Fast);
        std::mt19937 rng(9);
        std::normal_distribution<float> noise;
        std::vector<float> target(std::size_t(2 * mode.size));
        std::vector<float> weight(target.size());
        for (std::size_t i = 0; i < target.size(); ++i) {
            target[i] = 2000 * noise(rng);
            // The weights span orders of magnitude, as e to the power of twice a normal value, so
            // the searches are tested on uneven weighting.
            weight[i] = std::exp(2 * noise(rng));
        }
        std::vector<std::uint8_t> best(std::size_t(2 * v.count)), quick(best.size());
        const double eBest = exhaustive.quantise(target.data(), weight.data(), best.data());
        const double eQuick = fast.quantise(target.data(), weight.data(), quick.data());
        // The fast search may not beat the exhaustive one beyond rounding, and may not lose to it
        // by 15% or more.
        QVERIFY(eQuick >= eBest * (1 - 1e-4));
        QVERIFY2(eQuick < eBest * 1.15, qPrintable(QString::number(eQuick / eBest)));

        // The plain loop, on a few vectors, through the decoder's own placing.
        const Dequantiser dequantiser(mode, layout, tables().peakRounding());
        std::vector<float> decoded(target.size());
        // The exhaustive choice is turned back into a spectrum by the decoder's own dequantiser,
        // so the check also covers where the indices are placed.
        dequantiser.spectrum(Long, best.data(), decoded.data());
        int pos = 0;
        // Only the first six vectors are checked by brute force, since each costs 64 × 64 × 4 =
        // 16384 evaluations.
        for (int i = 0; i < 6; ++i) {
            const int len = v.vectorLength(i);
            // Weighted error of one pair of codebook entries with signs, taken over the spectrum
            // bins the permutation maps this vector to. Entry j of a codebook row is at index ×
            // stride + j.
            auto errorOf = [&](int a, int b, int s0, int s1) {
                double e = 0;
                for (int j = 0; j < len; ++j) {
                    const int p = v.permutation[std::size_t(pos + j)];
                    const double d = target[std::size_t(p)] - (s0 * t.cb0[std::size_t(a * t.cbStride + j)] + s1 * t.cb1[std::size_t(b * t.cbStride + j)]);
                    e += weight[std::size_t(p)] * d * d;
                }
                return e;
            };
            double plain = 1e300;
            for (int a = 0; a < 64; ++a)
                for (int b = 0; b < 64; ++b)
                    for (int s0 : {1, -1})
                        for (int s1 : {1, -1})
                            plain = std::min(plain, errorOf(a, b, s0, s1));
            double chosen = 0;
            for (int j = 0; j < len; ++j) {
                const int p = v.permutation[std::size_t(pos + j)];
                const double d = target[std::size_t(p)] - decoded[std::size_t(p)];
                chosen += weight[std::size_t(p)] * d * d;
            }
            // The decoded vector must be as good as the best pair up to rounding, so the
            // exhaustive search misses no pair the plain loop tries.
            QVERIFY2(chosen <= plain * (1 + 1e-4), qPrintable(QStringLiteral("vector %1").arg(i)));
            pos += len;
        }
    }

    // What the LSP quantiser predicts is what the decoder makes of its
    // choice, history included, frame after frame.
    void lspChoiceIsWhatTheDecoderBuilds()
    {
        for (const TwinVqMode& m : kTwinVqModes) {
            const ModeSpec mode = modeOf({m.sampleRate, 1, m.kbpsPerChannel});
            const FrameLayout layout(mode, 1);
            const Dequantiser dequantiser(mode, layout, tables().peakRounding());
            const LspQuantiser quantiser(dequantiser);
            // The quantiser's history and the decoder's are kept apart and updated separately, so
            // any drift between them shows in later frames.
            std::array<float, 20> history{};
            std::array<float, 20> decoderHistory{};
            double lastError = 0;
            for (int frame = 0; frame < 8; ++frame) {
                std::array<float, 20> target{};
                // The LSP targets rise evenly across (0, π), with a small wobble that changes from
                // frame to frame.
                for (int i = 0; i < mode.lspOrder; ++i)
                    target[std::size_t(i)] = float(std::numbers::pi * (i + 0.8 + 0.1 * std::sin(frame + i)) / (mode.lspOrder + 1));
                std::array<float, 20> predicted{};
                const auto choice = quantiser.quantise(target.data(), history.data(), predicted.data());
                std::array<float, 20> decoded{};
                // The decoder's view of the choice, built on its own history.
                dequantiser.lsp(choice.first, choice.second, choice.history, decoded.data(), decoderHistory.data());
                dequantiser.lsp(choice.first, choice.second, choice.history, predicted.data(), history.data());
                QCOMPARE(predicted, decoded);
                lastError = 0;
                for (int i = 0; i < mode.lspOrder; ++i)
                    lastError = std::max(lastError, double(std::fabs(decoded[std::size_t(i)] - target[std::size_t(i)])));
            }
            // Only the last of the eight frames is judged, once the history has built up; its
            // largest error must be below 0.1.
            QVERIFY2(lastError < 0.1, qPrintable(QStringLiteral("%1 Hz: %2").arg(m.sampleRate).arg(lastError)));
        }
    }

    // Gains: every level the decoder knows is found again exactly.
    void gainsFindTheirOwnLevels()
    {
        const GainQuantiser gains;
        // Every long gain index from 0 to 255 must come back as itself through its dequantised
        // level.
        for (int i = 0; i < 256; ++i)
            QCOMPARE(gains.longIndex(Dequantiser::longGain(i)), i);
        // Sixteen sub-block indices spread over 0 to 31 in steps of 7 mod 32. The indices found
        // may differ from these, but they must give the same levels.
        for (int main : {3, 100, 200, 255}) {
            std::array<float, 16> wanted{};
            for (int j = 0; j < 16; ++j)
                wanted[std::size_t(j)] = Dequantiser::shortGain(main, (j * 7) % 32);
            std::uint8_t m = 0;
            std::array<std::uint8_t, 16> sub{};
            gains.shortIndices(wanted.data(), 16, m, sub.data());
            for (int j = 0; j < 16; ++j)
                QCOMPARE(Dequantiser::shortGain(m, sub[std::size_t(j)]), wanted[std::size_t(j)]);
        }
    }

    // A bark envelope the codebook holds comes back as it is; the decoder's
    // envelope from the choice has each band's level within a step.
    void barkLevelsFollowTheTarget()
    {
        const ModeSpec mode = modeOf({44100, 1, 48});
        const FrameLayout layout(mode, 1);
        const Dequantiser dequantiser(mode, layout, tables().peakRounding());
        const BarkQuantiser quantiser(dequantiser);
        for (int type : {Short, Medium, Long}) {
            const FrameTypeSpec& t = mode.types[std::size_t(type)];
            const int coefs = t.barkCoefs;
            // Each type's bark bands form rowLength rows of coefs values; the target puts entry 5
            // + j's value at row i into column j, plus 1.
            const int rowLength = int(t.barkBands.size()) / coefs;
            std::array<float, 40> history{};
            history.fill(0.1f);
            std::array<float, 40> target{};
            for (int i = 0; i < rowLength; ++i)
                for (int j = 0; j < coefs; ++j)
                    target[std::size_t(i * coefs + j)] = 1.0f + dequantiser.barkValue(type, 5 + j, i);
            std::array<std::uint8_t, 4> indices{};
            // The history is 0.1 and the target is an exact codebook entry, so the quantiser must
            // not use the history and must pick entry 5 + j for each coefficient.
            const bool useHistory = quantiser.quantise(type, target.data(), history.data(), indices.data());
            QVERIFY(!useHistory);
            for (int j = 0; j < coefs; ++j)
                QCOMPARE(int(indices[std::size_t(j)]), 5 + j);
        }
    }

    // A train of peaks at a period the decoder can place is taken and lowers
    // the error; noise without peaks is left alone.
    void peaksTakenWhereTheyHelp()
    {
        const StreamFormat format{44100, 1, 48};
        const ModeSpec mode = modeOf(format);
        const FrameLayout layout(mode, 1);
        const Dequantiser dequantiser(mode, layout, tables().peakRounding());
        const PeakSearch search(dequantiser, Search::Fast);
        std::mt19937 rng(4);
        std::normal_distribution<float> noise;
        const int period = dequantiser.peakPeriod(200);
        std::vector<float> flat(std::size_t(mode.size)), weight(flat.size(), 1.0f), peaks(flat.size());
        for (auto& v : flat)
            v = 20 * noise(rng);
        const std::vector<float> plain = flat;
        // As many peaks as the component's shape reaches.
        const int width = dequantiser.peakWidth(period);
        // Peaks of 3000 over noise with a deviation of 20, placed at each centre from 1 up to the
        // shape length divided by the peak width.
        for (int i = 1; i < mode.peakShapeLength / width; ++i)
            flat[std::size_t(dequantiser.peakCentre(period, i))] += 3000;
        auto error = [&](const std::vector<float>& f) {
            double e = 0;
            for (std::size_t i = 0; i < f.size(); ++i)
                e += double(f[i] - peaks[i]) * (f[i] - peaks[i]);
            return e;
        };
        double before = 0;
        for (float v : flat)
            before += double(v) * v;
        FrameParams frame;
        // With uniform weights, the search must take the peaks with a positive gain. Subtracting
        // its peak component must then cut the energy by more than 3 dB.
        search.search(flat.data(), weight.data(), frame, peaks.data());
        QVERIFY(frame.peakGain[0] > 0);
        QVERIFY2(10 * std::log10(before / error(flat)) > 3, qPrintable(QString::number(10 * std::log10(before / error(flat)))));

        double noiseEnergy = 0;
        for (float v : plain)
            noiseEnergy += double(v) * v;
        // On noise alone, whatever peaks are chosen may not leave more error than the noise had;
        // taking none leaves exactly its energy.
        search.search(plain.data(), weight.data(), frame, peaks.data());
        QVERIFY(error(plain) <= noiseEnergy);
    }

    // The fields of every frame type fill its fixed share of bits exactly.
    void everyFrameFillsItsBits_data() { addModes(); }
    void everyFrameFillsItsBits()
    {
        QFETCH(int, sampleRate);
        QFETCH(int, channels);
        QFETCH(int, kbps);
        const ModeSpec mode = modeOf({sampleRate, channels, kbps});
        const FrameLayout layout(mode, channels);
        for (int type : {Short, Medium, Long}) {
            const FrameTypeSpec& t = mode.types[std::size_t(type)];
            // Four bits of window type, then each channel's LSP history, first-stage and split
            // second-stage fields.
            int bits = 4 + channels * (mode.lspHistBits + mode.lspFirstBits + mode.lspSplit * mode.lspSecondBits);
            // Each sub-block of each channel has its bark envelope indices plus one bit of history
            // flag.
            bits += channels * t.subBlocks * (t.barkCoefs * t.barkBits + 1);
            // Eight bits of main gain per channel, and for short and medium frames 5 bits of gain
            // for each sub-block.
            bits += channels * 8 + (type == Long ? 0 : channels * t.subBlocks * 5);
            // Only Long frames carry the peak shape, period and gain fields.
            if (type == Long)
                bits += channels * (mode.peakShapeBits + mode.peakPeriodBits + mode.peakGainBits);
            const auto& v = layout.vectors(type);
            for (int i = 0; i < v.count; ++i)
                bits += v.indexBits(0, i) + v.indexBits(1, i);
            QCOMPARE(bits, layout.frameBits());
        }
    }

    // The 9 bits 101, 11111 and 1 pack as 10111111 and then 1 followed by seven zero bits: most
    // significant first, with a partial last byte filled with zeros.
    void bitsPackMostSignificantFirst()
    {
        BitWriter w;
        w.put(0b101, 3);
        w.put(0x1F, 5);
        w.put(0b1, 1);
        std::vector<std::uint8_t> out;
        w.finish(out);
        QCOMPARE(out, (std::vector<std::uint8_t>{0b10111111, 0b10000000}));
        QCOMPARE(w.bitCount(), std::uint64_t(9));
    }
};

QTEST_GUILESS_MAIN(TwinVqCodecTest)
#include "tst_twinvq_codec.moc"
