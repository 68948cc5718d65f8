#pragma once

#include <string>

// Duration of a plain PCM WAV file; throws EncoderError(kExitBadInput) for anything
// that is not RIFF/WAVE with a PCM "fmt " chunk ahead of a complete "data" chunk.
double pcmWavSeconds(const std::string& path);
