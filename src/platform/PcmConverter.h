#pragma once

#include <QString>

class QIODevice;
struct WavFormat;

// Turns the samples of a WAV file into interleaved 16-bit little-endian PCM
// at a given rate and channel count. Rates are changed by libsoxr; mono
// becomes stereo by doubling, several channels become mono by averaging,
// and stereo keeps the first two of more channels.
class PcmConverter {
public:
    PcmConverter(int targetRate, int targetChannels);

    // Appends the converted samples of the WAV at path, read as format
    // describes, to out. False with the reason in error.
    bool convert(const QString& path, const WavFormat& format, QIODevice& out, QString* error = nullptr) const;

private:
    int targetRate_;
    int targetChannels_;
};
