#pragma once

#include <QString>

#include <functional>

// What the engine's benchmarks share: their source files and their clock.
namespace BenchFiles {

// A stereo 440 Hz tone at a quarter of full scale, PCM of the given sample
// width, written a second at a time.
bool writeToneWav(const QString& path, int seconds, int rate, int bytesPerSample);

// The median of a few runs, in milliseconds; -1 when a run fails.
double medianMs(int runs, const std::function<bool()>& run);

}
