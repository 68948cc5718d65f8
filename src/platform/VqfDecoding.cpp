/*
 * Decodes a whole VQF file with libavformat's vqf demuxer and its stream's decoder, counting the
 * sample frames and stopping at the first error. decode installs a log callback that keeps this
 * thread's last error message, opens the file through Decoder, and then runs it. Any failure goes
 * through fail, which records the time and either the logged message or the library's text for the
 * error code.
 */
#include "platform/VqfDecoding.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <memory>

namespace {
// The decoder's complaints belong to the verdict, not on the user's
// terminal: the last one of this thread is kept, nothing is printed.
thread_local QString lastComplaint;

void keepComplaint(void*, int level, const char* format, va_list arguments)
{
    // Higher levels are less severe (warnings, information, debugging), so only errors and worse
    // are kept.
    if (level > AV_LOG_ERROR)
        return;
    char line[512];
    // vsnprintf cuts a longer message at 511 characters and always terminates it.
    std::vsnprintf(line, sizeof line, format, arguments);
    lastComplaint = QString::fromUtf8(line).trimmed();
}

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

QString errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    // A logged message takes the place of the generic text for the code.
    return lastComplaint.isEmpty() ? QString::fromUtf8(text) : lastComplaint;
}

// The demuxer reports the end of every stream as an input/output error,
// a last frame cut short included.
bool normalEnd(int code, AVIOContext* io)
{
    return code == AVERROR_EOF || (code == AVERROR(EIO) && avio_feof(io));
}

class Decoder {
public:
    explicit Decoder(VqfDecoding& result) : result_(result) {}

    bool open(const QString& path)
    {
        const AVInputFormat* vqf = av_find_input_format("vqf");
        AVFormatContext* context = nullptr;
        // The vqf format is forced here rather than probed.
        if (!vqf || avformat_open_input(&context, QFile::encodeName(path).constData(), vqf, nullptr) < 0)
            return false;
        input_.reset(context);
        // Exactly one stream is accepted, since the time base, channel count and rate are all
        // taken from stream 0.
        if (input_->nb_streams != 1)
            return false;
        const AVStream* stream = input_->streams[0];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        codec_.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (!codec_ || avcodec_parameters_to_context(codec_.get(), stream->codecpar) < 0
            || avcodec_open2(codec_.get(), codec, nullptr) < 0)
            return false;
        timeBase_ = av_q2d(stream->time_base);
        result_.channels = codec_->ch_layout.nb_channels;
        result_.sampleRate = codec_->sample_rate;
        // The packet and frame are allocated along with the Decoder, so a failed allocation shows
        // up here as a failed open.
        return packet_ && frame_;
    }

    // False once a frame fails, with its time in the result.
    bool run()
    {
        for (qint64 index = 0;; ++index) {
            const int read = av_read_frame(input_.get(), packet_.get());
            if (read < 0)
                return normalEnd(read, input_->pb) ? drain(nullptr, index * timeBase_) : fail(read, index * timeBase_);
            // For example, with a time base of 1/50 s, a packet with pts 150 begins at 3.0 s.
            const double at = packet_->pts != AV_NOPTS_VALUE ? packet_->pts * timeBase_ : index * timeBase_;
            const bool decoded = drain(packet_.get(), at);
            // The packet is released after each use so that av_read_frame can fill the same packet
            // again.
            av_packet_unref(packet_.get());
            if (!decoded)
                return false;
        }
    }

    bool fail(int code, double at)
    {
        result_.failedAt = at;
        result_.reason = errorText(code);
        return false;
    }

private:
    // Hands the decoder a packet, or the end when there is none, and takes
    // every frame it gives.
    bool drain(const AVPacket* packet, double at)
    {
        const int sent = avcodec_send_packet(codec_.get(), packet);
        if (sent < 0)
            return fail(sent, at);
        for (;;) {
            const int received = avcodec_receive_frame(codec_.get(), frame_.get());
            // EAGAIN asks for the next packet, and EOF ends draining; both mean that every frame
            // available so far has been taken.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0)
                return fail(received, at);
            result_.frames += frame_->nb_samples;
        }
    }

    VqfDecoding& result_;
    std::unique_ptr<AVFormatContext, InputCloser> input_;
    std::unique_ptr<AVCodecContext, CodecFree> codec_;
    std::unique_ptr<AVPacket, PacketFree> packet_{av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameFree> frame_{av_frame_alloc()};
    double timeBase_ = 0;
};
}

VqfDecoding VqfDecoding::decode(const QString& path)
{
    av_log_set_callback(keepComplaint);
    lastComplaint.clear();
    VqfDecoding result;
    Decoder decoder(result);
    // Any open failure is reported as invalid data at 0 s, unless a logged message replaces that
    // text.
    if (!decoder.open(path))
        decoder.fail(AVERROR_INVALIDDATA, 0);
    else
        decoder.run();
    return result;
}
