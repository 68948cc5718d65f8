#pragma once

#include <string>

struct PcmWav {
    int channels = 0;
    int sampleRate = 0;
    double seconds = 0;
};

// Format and duration of a plain PCM WAV file; throws EncoderError(kExitBadInput) for
// anything that is not RIFF/WAVE with a PCM "fmt " chunk ahead of a complete "data" chunk.
PcmWav readPcmWav(const std::string& path);
