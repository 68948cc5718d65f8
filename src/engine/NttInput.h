#pragma once

#include <QString>

class AppContext;
class TemporaryFiles;
class WavHeaderStrip;
struct WavFormat;

// What the NTT encoder reads: bare 16-bit PCM at 44100 Hz with the job's
// channel count, behind 44 zero bytes. A WAV already in that form is
// stripped in place; any other is converted into a temporary file, and the
// WAV itself is not touched.
class NttInput {
public:
    static constexpr int kSampleRate = 44100;

    NttInput(AppContext& context, WavHeaderStrip& strip, TemporaryFiles& temporaries);

    // The file to hand the encoder, or empty. A WAV that cannot be read or
    // converted is reported in the messages.
    QString prepare(const QString& wavPath);
    // Undoes prepare for the file it gave: the header goes back into a
    // stripped WAV, whose path is returned, or the converted file is
    // removed and the WAV's path returned. Empty when a restore fails.
    QString release(const QString& inputPath);
    // The folder converted files go to: the temporary folder, else the
    // system's.
    static QString conversionFolder(const QString& tempFolder);

private:
    QString convert(const QString& wavPath, const WavFormat& format);
    void report(const QString& message);

    AppContext& context_;
    WavHeaderStrip& strip_;
    TemporaryFiles& temporaries_;
    QString convertedPath_;
    QString convertedFrom_;
};
