#pragma once

#include <QString>

// Whether an encoder's output is a whole VQF of its source: it must open as
// a VQF with one TwinVQ stream and the job's channels, and hold the
// source's length within max(0.5 s, 3 %). Nothing a real encoder may
// choose (sample rate, tags) is checked.
namespace VqfCheck {

// Empty when the output passes; otherwise what is wrong, in a user's
// words, naming the VQF and the source by their file names.
QString problem(const QString& outputPath, const QString& vqfName, const QString& sourceName, int channels,
    double sourceSeconds);

}
