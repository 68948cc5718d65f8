/*
 * Decodes the first audio stream of a file into float PCM on the 16-bit scale, then offers
 * value-returning transforms on that Pcm and writers for 16-bit WAV files and raw bytes.
 * decodeFile reads packets, sends those of the chosen stream to the decoder and drains each ready
 * frame through sampleAt until a frame cap; it then flushes the decoder and drains once more. The
 * deleter structs let unique_ptr release each FFmpeg object on every early return. A WAV is
 * written as a 44-byte header from wavHeader followed by little-endian samples from wavData.
 */
#include "twinvq_bench_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/samplefmt.h>
}
#include <soxr.h>

namespace twinvqbench {

namespace {

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

std::string avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Scales to the 16-bit range: S32 is divided by 65536 (2^31 down to 2^15), floats are multiplied
// by 32768. Planar data keeps each channel in its own plane with stride 1, while packed data
// shares plane 0, so packed stereo at index 3, channel 1 reads element 3*2+1 = 7. Formats not
// listed read as 0.
float sampleAt(const AVFrame& frame, int channel, int index)
{
    const auto format = AVSampleFormat(frame.format);
    const bool planar = av_sample_fmt_is_planar(format);
    const int stride = planar ? 1 : frame.ch_layout.nb_channels;
    const std::uint8_t* data = frame.extended_data[planar ? channel : 0];
    const int at = index * stride + (planar ? 0 : channel);
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_S16:
        return reinterpret_cast<const std::int16_t*>(data)[at];
    case AV_SAMPLE_FMT_S32:
        return float(reinterpret_cast<const std::int32_t*>(data)[at] / 65536.0);
    case AV_SAMPLE_FMT_FLT:
        return reinterpret_cast<const float*>(data)[at] * 32768.0f;
    case AV_SAMPLE_FMT_DBL:
        return float(reinterpret_cast<const double*>(data)[at] * 32768.0);
    default:
        return 0;
    }
}

// Accepts the four sample types sampleAt reads, in packed or planar layout.
bool supportedFormat(int format)
{
    const AVSampleFormat packed = av_get_packed_sample_fmt(AVSampleFormat(format));
    return packed == AV_SAMPLE_FMT_S16 || packed == AV_SAMPLE_FMT_S32 || packed == AV_SAMPLE_FMT_FLT
        || packed == AV_SAMPLE_FMT_DBL;
}

// Takes every frame the decoder has ready; false on a sample format this
// bench does not read.
bool drain(AVCodecContext& codec, AVFrame& frame, Decoded& out, std::size_t maxFrames)
{
    while (avcodec_receive_frame(&codec, &frame) == 0) {
        if (!supportedFormat(frame.format))
            return false;
        // A report of 0 keeps the earlier bit rate.
        out.bitRate = codec.bit_rate > 0 ? codec.bit_rate : out.bitRate;
        // Only the first channels, at most two, are copied. Samples past maxFrames are dropped,
        // but the frame is still received, so the decoder is emptied.
        const int channels = out.pcm.channels;
        for (int i = 0; i < frame.nb_samples && out.pcm.frames() < maxFrames; ++i)
            for (int c = 0; c < channels; ++c)
                out.pcm.samples.push_back(sampleAt(frame, c, i));
        av_frame_unref(&frame);
    }
    return true;
}

// Appends the low bytes least significant first: 0x12345678 with 4 bytes gives 78 56 34 12.
void putLe(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char(value >> (8 * i)));
}

// Canonical PCM header with format tag 1 and 16 bits per sample. For one second of stereo at 44100
// Hz, the data size and byte rate are both 176400 and block align is 4. The RIFF size is 36 more
// than the data size.
std::string wavHeader(int rate, int channels, std::uint64_t frames)
{
    const auto dataBytes = std::uint32_t(frames * std::uint64_t(channels) * 2);
    std::string header = "RIFF";
    putLe(header, 36 + dataBytes, 4);
    header += "WAVEfmt ";
    putLe(header, 16, 4);
    putLe(header, 1, 2);
    putLe(header, std::uint32_t(channels), 2);
    putLe(header, std::uint32_t(rate), 4);
    putLe(header, std::uint32_t(rate * channels * 2), 4);
    putLe(header, std::uint32_t(channels * 2), 2);
    putLe(header, 16, 2);
    header += "data";
    putLe(header, dataBytes, 4);
    return header;
}

std::string wavData(const Pcm& pcm)
{
    std::string data;
    data.reserve(pcm.samples.size() * 2);
    for (const float sample : pcm.samples)
        putLe(data, std::uint32_t(std::int16_t(std::clamp(std::lround(sample), -32768L, 32767L))), 2);
    return data;
}

}

std::optional<Decoded> decodeFile(const std::string& path, double maxSeconds, std::string& error)
{
    // The bench's output is its figures: the libraries' remarks stay out.
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* opened = nullptr;
    if (const int code = avformat_open_input(&opened, path.c_str(), nullptr, nullptr); code < 0) {
        error = path + ": " + avError(code);
        return std::nullopt;
    }
    const std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    const AVCodec* decoder = nullptr;
    // A failed stream-info probe becomes stream -1, so both failures share one message.
    const int stream = avformat_find_stream_info(format.get(), nullptr) < 0
        ? -1
        : av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) {
        error = path + ": no audio stream that libavcodec decodes";
        return std::nullopt;
    }
    const std::unique_ptr<AVCodecContext, CodecFreer> codec(avcodec_alloc_context3(decoder));
    if (avcodec_parameters_to_context(codec.get(), format->streams[stream]->codecpar) < 0
        || avcodec_open2(codec.get(), decoder, nullptr) < 0) {
        error = path + ": the decoder does not open";
        return std::nullopt;
    }
    Decoded out;
    out.pcm.rate = codec->sample_rate;
    out.pcm.channels = std::min(codec->ch_layout.nb_channels, 2);
    // For example, maxSeconds 2.5 at 48000 Hz caps the output at 120000 frames.
    const auto maxFrames = std::size_t(maxSeconds * codec->sample_rate);
    const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    const std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    bool readable = true;
    // Stops at the cap, at the end of the file or a read error, or once drain meets a format it
    // cannot read.
    while (readable && out.pcm.frames() < maxFrames && av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(codec.get(), packet.get()) >= 0)
            readable = drain(*codec, *frame, out, maxFrames);
        av_packet_unref(packet.get());
    }
    // A null packet puts the decoder into draining mode, so the second drain collects the frames
    // it still held back.
    avcodec_send_packet(codec.get(), nullptr);
    if (!readable || !drain(*codec, *frame, out, maxFrames)) {
        error = path + ": a sample format this bench does not read";
        return std::nullopt;
    }
    return out;
}

Pcm tail(const Pcm& pcm, double seconds)
{
    // For 10 s of stereo at 8000 Hz and seconds 3, keep is 24000 frames, which is the final 48000
    // samples.
    const std::size_t keep = std::min(pcm.frames(), std::size_t(seconds * pcm.rate));
    Pcm out{pcm.rate, pcm.channels, {}};
    out.samples.assign(pcm.samples.end() - std::ptrdiff_t(keep * std::size_t(pcm.channels)), pcm.samples.end());
    return out;
}

Pcm asStereo(const Pcm& pcm)
{
    // Two channels come back as a copy. Otherwise each sample becomes a left-right pair.
    if (pcm.channels == 2)
        return pcm;
    Pcm out{pcm.rate, 2, {}};
    for (const float sample : pcm.samples)
        out.samples.insert(out.samples.end(), {sample, sample});
    return out;
}

Pcm downmixed(const Pcm& stereo)
{
    Pcm out{stereo.rate, 1, std::vector<float>(stereo.frames())};
    for (std::size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] = 0.5f * (stereo.samples[2 * i] + stereo.samples[2 * i + 1]);
    return out;
}

Pcm resampled(const Pcm& pcm, int rate)
{
    if (pcm.rate == rate)
        return pcm;
    // Output room follows the rate ratio: 1000 frames from 44100 to 16000 Hz gives llround(362.8)
    // = 363.
    const auto frames = std::size_t(std::llround(double(pcm.frames()) * rate / pcm.rate));
    Pcm out{rate, pcm.channels, std::vector<float>(frames * std::size_t(pcm.channels))};
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    std::size_t done = 0;
    // One call converts the whole interleaved buffer. The output is then trimmed to the frame
    // count soxr reports in done.
    soxr_oneshot(pcm.rate, rate, unsigned(pcm.channels), pcm.samples.data(), pcm.frames(), nullptr,
        out.samples.data(), frames, &done, &io, &quality, nullptr);
    out.samples.resize(done * std::size_t(pcm.channels));
    return out;
}

void quantise(Pcm& pcm)
{
    for (float& sample : pcm.samples)
        sample = std::clamp(std::nearbyint(sample), -32768.0f, 32767.0f);
}

bool writeWav(const std::string& path, const Pcm& pcm)
{
    // The result is false if opening or any write failed, since a failed stream stays failed
    // through flush.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << wavHeader(pcm.rate, pcm.channels, pcm.frames()) << wavData(pcm);
    return bool(file.flush());
}

bool writeRepeatedWav(const std::string& path, const Pcm& block, double seconds)
{
    // The header states the full length. Copies of the block's bytes follow, the last one cut
    // short: a 0.5 s block with seconds 1.2 gives two whole copies and 0.2 s of a third.
    const auto frames = std::uint64_t(seconds * block.rate);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << wavHeader(block.rate, block.channels, frames);
    const std::string data = wavData(block);
    const std::uint64_t bytes = frames * std::uint64_t(block.channels) * 2;
    for (std::uint64_t written = 0; written < bytes && file; written += data.size())
        file.write(data.data(), std::streamsize(std::min<std::uint64_t>(data.size(), bytes - written)));
    return bool(file.flush());
}

bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file.flush());
}

}
