#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// A VQF file as FFmpeg sees it: ffprobe's view of its header, and the
// audio FFmpeg's TwinVQ decoder makes of its stream.
struct VqfProbe {
    QString format;
    QString codec;
    int channels = 0;
    int sampleRate = 0;
    qint64 bitRate = 0;
    double seconds = 0;
    QMap<QString, QString> tags;

    // Nothing when ffprobe cannot open the file.
    static std::optional<VqfProbe> read(const QString& path);

    struct Decoded {
        qint64 frames = 0;
        // What the decoder complained of, besides the end of the stream
        // that FFmpeg 5.1's demuxer reports as an input/output error.
        QStringList complaints;
    };
    static std::optional<Decoded> decode(const QString& path, int channels);
};
