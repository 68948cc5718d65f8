#include "platform/VqfReader.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <memory>

namespace {
struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

// The demuxer skips the first twelve bytes unread: the signature is ours
// to check.
bool signedAsVqf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == "TWIN";
}

Input openAsVqf(const QString& path)
{
    // A broken file is an answer here, not something to report on stderr.
    av_log_set_level(AV_LOG_QUIET);
    const AVInputFormat* vqf = av_find_input_format("vqf");
    AVFormatContext* context = nullptr;
    if (!vqf || !signedAsVqf(path) || avformat_open_input(&context, QFile::encodeName(path).constData(), vqf, nullptr) < 0)
        return nullptr;
    return Input(context);
}
}

std::optional<VqfReader> VqfReader::read(const QString& path)
{
    const Input input = openAsVqf(path);
    if (!input || input->nb_streams != 1 || !input->pb)
        return std::nullopt;
    const AVCodecParameters* stream = input->streams[0]->codecpar;
    if (stream->codec_type != AVMEDIA_TYPE_AUDIO || stream->codec_id != AV_CODEC_ID_TWINVQ || stream->bit_rate <= 0)
        return std::nullopt;
    // The demuxer stops right behind "DATA": the stream runs from there to
    // the end of the file.
    const qint64 dataStart = avio_tell(input->pb);
    const qint64 size = avio_size(input->pb);
    if (dataStart <= 0 || size < dataStart)
        return std::nullopt;
    VqfReader info;
    info.channels = stream->ch_layout.nb_channels;
    info.bitsPerSecond = stream->bit_rate;
    info.dataBytes = size - dataStart;
    return info;
}
