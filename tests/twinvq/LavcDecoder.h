#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// FFmpeg's demuxer and TwinVQ decoder run in this process on a VQF file:
// the samples of each channel (1.0 = full scale) and what the decoder
// complained of.
struct LavcDecoded {
    bool opened = false;
    int sampleRate = 0;
    std::vector<std::vector<float>> channels;
    QStringList complaints;

    std::size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
    static LavcDecoded decode(const QString& path);
};
