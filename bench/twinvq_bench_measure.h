#pragma once

#include "twinvq_bench_audio.h"

namespace twinvqbench {

// How a decoded file compares with what was encoded, in dB.
struct Quality {
    double snr = 0;
    double segmentalSnr = 0;
    double worstBandSnr = 0;
    int worstBandHz = 0; // the band's nominal centre
};

// The rules the figures follow.
inline constexpr double kSegmentSeconds = 0.02;
inline constexpr double kSegmentFloorDb = -10;
inline constexpr double kSegmentCeilingDb = 80;
inline constexpr double kSilentSegmentDbfs = -60; // RMS below this: segment skipped
inline constexpr double kQuietBandDb = -60;       // below the strongest band: band skipped
inline constexpr int kLowestBandHz = 50;
inline constexpr double kRivalShare = 0.99;

struct Alignment {
    int lag = 0;    // out[n + lag] matches ref[n]
    int rivals = 0; // other correlation peaks close to the chosen one
};

// From the cross-correlation of one second within +-maxLag samples:
// among the peaks within kRivalShare of the highest, the one nearest 0. A
// periodic input has several such peaks; any lag among them fits it equally.
Alignment findLag(const Pcm& ref, const Pcm& out, int maxLag);

// out against ref over ref's length, out shifted by lag; what out lacks
// counts as silence.
Quality measure(const Pcm& ref, const Pcm& out, int lag);

}
