#pragma once

#include <QString>

// Whether an encoder's output is a whole VQF of its source: it must open as
// a VQF with one TwinVQ stream and the job's channels, hold the source's
// length within max(0.5 s, 3 %), and decode to its end. Nothing a real
// encoder may choose (sample rate, tags) is checked.
namespace VqfCheck {

// Empty when the output passes; otherwise what is wrong, in a user's
// words, naming the VQF and the source by their file names (an output that
// is missing or empty says only that the encoder wrote none). The decoder's
// own words about a frame it rejects go to decoderSaid.
QString problem(const QString& outputPath, const QString& vqfName, const QString& sourceName, int channels,
    double sourceSeconds, QString* decoderSaid = nullptr);

}
