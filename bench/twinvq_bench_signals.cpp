/*
 * Builds 44.1 kHz interleaved stereo test signals, with left samples at even indices and right at
 * odd. Each signal starts from a zeroed buffer of the requested length and then has samples
 * written or added into it. Random parts use mt19937 with a fixed seed per signal, so a given
 * length yields the same samples on every run.
 */
#include "twinvq_bench_signals.h"

#include <array>
#include <cmath>
#include <numbers>
#include <random>

namespace twinvqbench {

namespace {

constexpr int kRate = 44100;

Pcm silence(double seconds)
{
    // The frame count truncates: 0.5 s gives 22050 frames, so 44100 zeroed floats.
    return Pcm{kRate, 2, std::vector<float>(std::size_t(seconds * kRate) * 2)};
}

struct Tone {
    double hz;
    double amplitude;
};

void addTones(Pcm& pcm, int channel, const std::array<Tone, 4>& tones)
{
    for (std::size_t n = 0; n < pcm.frames(); ++n) {
        double sum = 0;
        for (const Tone& tone : tones)
            sum += tone.amplitude * std::sin(2 * std::numbers::pi * tone.hz * double(n) / kRate);
        // Adds rather than assigns, so tones layer onto what is already there; channel picks the
        // slot within each interleaved pair.
        pcm.samples[2 * n + std::size_t(channel)] += float(sum);
    }
}

}

Pcm tonesWithNoise(double seconds)
{
    Pcm pcm = silence(seconds);
    addTones(pcm, 0, {{{220, 4000}, {1000, 3000}, {3150, 2000}, {7040, 800}}});
    addTones(pcm, 1, {{{330, 4000}, {1250, 3000}, {5000, 2000}, {11000, 800}}});
    std::mt19937 random(1);
    std::normal_distribution<float> noise(0, 100); // -50 dBFS
    // Each sample in both channels gets its own noise draw, on top of the tones.
    for (float& sample : pcm.samples)
        sample += noise(random);
    return pcm;
}

Pcm whiteNoise(double seconds)
{
    Pcm pcm = silence(seconds);
    std::mt19937 random(2);
    std::uniform_real_distribution<float> noise(-10000, 10000); // -15 dBFS
    for (float& sample : pcm.samples)
        sample = noise(random);
    return pcm;
}

Pcm clickTrain(double seconds)
{
    Pcm pcm = silence(seconds);
    std::mt19937 random(3);
    std::uniform_int_distribution<std::size_t> gap(kRate / 20, kRate / 4);
    // The first click sits at frame 441, and each following gap is drawn anew between 2205 and
    // 11025 frames.
    for (std::size_t n = kRate / 100; n < pcm.frames(); n += gap(random)) {
        pcm.samples[2 * n] = 30000;
        pcm.samples[2 * n + 1] = 30000;
    }
    return pcm;
}

Pcm squareWave(double seconds)
{
    Pcm pcm = silence(seconds);
    for (std::size_t n = 0; n < pcm.frames(); ++n) {
        // Phase is the fraction of the current 997 Hz period: frame 0 gives 0 and so +32767, and
        // frame 23 gives about 0.52 and so -32767.
        const double phase = std::fmod(997.0 * double(n) / kRate, 1.0);
        const float value = phase < 0.5 ? 32767.0f : -32767.0f;
        pcm.samples[2 * n] = value;
        pcm.samples[2 * n + 1] = value;
    }
    return pcm;
}

}
