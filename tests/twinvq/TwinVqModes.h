#pragma once

// The decoder's nine modes and their frame lengths, as the format's
// description lists them.
struct TwinVqMode {
    int sampleRate;
    int kbpsPerChannel;
    int frameSamples;
};

inline constexpr TwinVqMode kTwinVqModes[] = {{8000, 8, 512}, {11025, 8, 512}, {11025, 10, 512}, {16000, 16, 1024},
    {22050, 20, 1024}, {22050, 24, 1024}, {22050, 32, 512}, {44100, 40, 2048}, {44100, 48, 2048}};

inline int twinVqFrameSamples(int sampleRate, int kbpsPerChannel)
{
    for (const TwinVqMode& mode : kTwinVqModes) {
        if (mode.sampleRate == sampleRate && mode.kbpsPerChannel == kbpsPerChannel)
            return mode.frameSamples;
    }
    return 0;
}
