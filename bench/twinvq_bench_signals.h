#pragma once

#include "twinvq_bench_audio.h"

namespace twinvqbench {

// Test signals at 44.1 kHz stereo, the same on every run.
Pcm tonesWithNoise(double seconds);
Pcm whiteNoise(double seconds);
// Single-sample clicks at uneven gaps of 50 to 250 ms, silence between.
Pcm clickTrain(double seconds);
// A full-scale square wave of 997 Hz, clipped where resampling overshoots.
Pcm squareWave(double seconds);

}
