#pragma once

#include <QByteArray>

// WAV files for tests: canonical 16-bit PCM.
namespace TestWav {

// A WAV around interleaved 16-bit samples; extra chunks go between "fmt "
// and "data".
QByteArray pcm16(int channels, int rate, const QByteArray& samples, const QByteArray& extraChunks = QByteArray());
// Interleaved samples of a tone, 440 Hz on the first channel and 220 Hz
// higher on each further one, at a level from 0 to 1.
QByteArray tone(int channels, int rate, double seconds, double level = 0.25);

}
