#pragma once

#include <QString>

class JobFolder;
struct WavFormat;

// The file an encoder reads, always one of the program's own or the user's
// WAV opened for reading only. The NTT encoder reads bare 16-bit PCM at
// 44100 Hz with the job's channels behind 44 zero bytes: a WAV already in
// that form is copied (a reflink where the file system offers one) and the
// copy's header zeroed; any other is converted. The SoundVQ encoder reads
// WAV files as they are, unless the data chunk's size cannot be trusted or
// the path cannot reach a Windows program. Tolvane's own reads them as they
// are.
class EncoderInput {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kHeaderBytes = 44;

    // ownWav: the WAV is a temporary file of the run, which may become the
    // input itself. False with the reason in error().
    bool prepareNtt(const QString& wavPath, bool ownWav, int channels, const JobFolder& job);
    bool prepareSoundVq(const QString& wavPath, const JobFolder& job);
    bool prepareOwn(const QString& wavPath);

    QString path() const { return path_; }
    // The source's length, for the check of the VQF.
    double sourceSeconds() const { return seconds_; }
    QString error() const { return error_; }
    // What was done to the source, for the log; empty when it was used as
    // it is.
    QString logLine() const { return logLine_; }

private:
    bool readFormat(const QString& wavPath, WavFormat& format);
    bool convert(const QString& wavPath, const WavFormat& format, int channels, const QString& target);
    bool fail(const QString& reason);

    QString path_;
    double seconds_ = 0;
    QString error_;
    QString logLine_;
};
