#pragma once

#include <QString>

#include <optional>

// The sample format of a WAV file and where its samples lie, as read from
// its chunks: plain PCM, IEEE float and WAVE_FORMAT_EXTENSIBLE.
struct WavFormat {
    enum class Samples { Integer, Float };

    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    Samples samples = Samples::Integer;
    // Whether the format chunk was the extensible form.
    bool extensible = false;
    qint64 dataOffset = 0;
    // Whole sample frames only. A data chunk that gives no usable size (0,
    // 0xFFFFFFFF, or more than the file holds) runs to the end of the file.
    qint64 dataBytes = 0;
    // Whether the data chunk's own size was usable as it stands.
    bool sizeDeclared = true;
    qint64 fileSize = 0;

    int bytesPerFrame() const { return channels * bitsPerSample / 8; }
    qint64 frames() const { return bytesPerFrame() > 0 ? dataBytes / bytesPerFrame() : 0; }
    // 16-bit integer samples right behind a 44-byte header: the file's
    // first 44 + dataBytes bytes, header zeroed, are what the NTT encoder
    // reads.
    bool isCanonical16Bit() const;
    double seconds() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0.0; }

    // The format of the WAV file at path; nothing, with the reason in
    // error, when it is not PCM audio this program can read.
    static std::optional<WavFormat> read(const QString& path, QString* error = nullptr);
};
