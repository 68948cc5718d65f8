#pragma once

#include <QByteArray>

// WAV files for tests: canonical 16-bit PCM, and other sample formats.
namespace TestWav {

enum class Sample { UInt8, Int16, Int24, Float32 };

// A WAV around interleaved 16-bit samples; extra chunks go between "fmt "
// and "data".
QByteArray pcm16(int channels, int rate, const QByteArray& samples, const QByteArray& extraChunks = QByteArray());
// Interleaved samples of a tone, 440 Hz on the first channel and 220 Hz
// higher on each further one, at a level from 0 to 1.
QByteArray tone(int channels, int rate, double seconds, double level = 0.25);
// Interleaved samples: silence, then loud noise on every channel, which a
// VBR MP3 encoder codes at its lowest rate and then far above 128 kbps.
QByteArray quietThenNoisy(int channels, int rate, double quietSeconds, double noisySeconds);

// A WAV of a 440 Hz tone on every channel in the given sample format; with
// extensible set its format chunk is the WAVE_FORMAT_EXTENSIBLE form.
QByteArray toneWav(int channels, int rate, Sample sample, double seconds, bool extensible = false);

}
