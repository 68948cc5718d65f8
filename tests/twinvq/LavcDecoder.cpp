/*
 * Decodes an audio file in-process through libavformat and libavcodec. It gathers each channel's
 * samples as floats, together with every warning or error the libraries log while doing so.
 * FFmpeg's log callback is set for the whole process, so a mutex serialises decodes. While decode
 * runs, a global pointer directs the callback to the current result's complaint list; the pointer
 * is null at all other times.
 */
#include "LavcDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <mutex>

namespace {
// Where collect appends log lines. It is null outside decode, and lines logged then are dropped.
QStringList* gComplaints = nullptr;
std::mutex gLogMutex;

void collect(void*, int level, const char* format, va_list args)
{
    // Only warnings and more severe messages are kept; in FFmpeg a larger level number is less
    // severe.
    if (level > AV_LOG_WARNING || !gComplaints)
        return;
    // Messages longer than the 512-byte buffer are cut short by vsnprintf.
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    const QString text = QString::fromUtf8(line).trimmed();
    // The demuxer guesses the duration from the bit rate, as it should.
    if (!text.contains(QStringLiteral("Estimating duration")))
        *gComplaints += text;
}
}

LavcDecoded LavcDecoded::decode(const QString& path)
{
    LavcDecoded out;
    // Held for the whole decode, because both the log callback and gComplaints are process-wide.
    std::lock_guard lock(gLogMutex);
    gComplaints = &out.complaints;
    av_log_set_callback(collect);
    AVFormatContext* format = nullptr;
    const QByteArray name = path.toLocal8Bit();
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0) {
        gComplaints = nullptr;
        // When the file cannot be opened, the result keeps opened false and holds only what was
        // logged.
        return out;
    }
    const AVCodec* codec = avcodec_find_decoder(format->streams[0]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[0]->codecpar);
    // Samples are collected only when the codec opens. Otherwise the result keeps opened false but
    // still carries any complaints.
    if (avcodec_open2(context, codec, nullptr) == 0) {
        out.opened = true;
        out.sampleRate = context->sample_rate;
        out.channels.resize(std::size_t(context->ch_layout.nb_channels));
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // FFmpeg 5.1's demuxer ends every stream with an input/output error.
        while (av_read_frame(format, packet) >= 0) {
            // Each packet is unreferenced right after sending, so the same AVPacket can be reused
            // for the next read.
            const int sent = avcodec_send_packet(context, packet);
            av_packet_unref(packet);
            if (sent < 0) {
                out.complaints += QStringLiteral("packet refused");
                break;
            }
            // One packet may yield several frames, so receiving repeats until the decoder asks for
            // more input.
            while (avcodec_receive_frame(context, frame) == 0) {
                for (std::size_t c = 0; c < out.channels.size(); ++c) {
                    // Each channel's plane is read as floats, as in a planar float sample format,
                    // and appended whole, so every channel grows by nb_samples per frame.
                    const auto* samples = reinterpret_cast<const float*>(frame->extended_data[c]);
                    out.channels[c].insert(out.channels[c].end(), samples, samples + frame->nb_samples);
                }
            }
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    avcodec_free_context(&context);
    avformat_close_input(&format);
    // The default logger is restored before the pointer is cleared, so no later message is written
    // to a list that has gone out of scope.
    av_log_set_callback(av_log_default_callback);
    gComplaints = nullptr;
    return out;
}
