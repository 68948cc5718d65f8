#pragma once

#include <QString>

#include <optional>

// A whole VQF run through the field's TwinVQ decoder, as a player would
// play it.
struct VqfDecoding {
    // Where the first frame the decoder rejects begins, in seconds; nothing
    // when every frame decodes.
    std::optional<double> failedAt;
    // The decoder's own words about that frame, for the log.
    QString reason;
    int channels = 0;
    int sampleRate = 0;
    // Decoded sample frames.
    qint64 frames = 0;

    double seconds() const { return sampleRate > 0 ? double(frames) / sampleRate : 0.0; }

    static VqfDecoding decode(const QString& path);
};
