#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace twinvqbench {

// Interleaved samples on the 16-bit scale (-32768..32767), as floats.
struct Pcm {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;

    std::size_t frames() const { return channels > 0 ? samples.size() / std::size_t(channels) : 0; }
    double seconds() const { return rate > 0 ? double(frames()) / rate : 0; }
};

struct Decoded {
    Pcm pcm;
    long long bitRate = 0; // as the decoder last reported it
};

// The first audio stream of a file through libavformat and libavcodec, at
// most its first maxSeconds, with at most two channels.
std::optional<Decoded> decodeFile(const std::string& path, double maxSeconds, std::string& error);

// The last seconds of pcm (all of it when shorter).
Pcm tail(const Pcm& pcm, double seconds);
Pcm asStereo(const Pcm& pcm);
Pcm downmixed(const Pcm& stereo);
Pcm resampled(const Pcm& pcm, int rate);
// Rounded and clipped to 16 bits, as a WAV would hold it.
void quantise(Pcm& pcm);

bool writeWav(const std::string& path, const Pcm& pcm);
// A 16-bit WAV of the given length, block repeated over and over.
bool writeRepeatedWav(const std::string& path, const Pcm& block, double seconds);
bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes);

}
