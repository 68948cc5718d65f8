#pragma once

#include <QString>

#include <optional>

// What a VQF file's header says about its stream, read with the field's
// standard demuxer behind the "TWIN" signature; the stream itself is never
// read.
struct VqfReader {
    int channels = 0;
    qint64 bitsPerSecond = 0;
    // Bytes of the bit stream behind the header, to the end of the file.
    qint64 dataBytes = 0;

    // TwinVQ has a constant bit rate, so the length follows from the size.
    double seconds() const { return bitsPerSecond > 0 ? double(dataBytes) * 8.0 / double(bitsPerSecond) : 0.0; }

    // Nothing when the file does not start with "TWIN" and open as a VQF
    // holding one TwinVQ stream.
    static std::optional<VqfReader> read(const QString& path);
};
