#pragma once

#include <QString>

#include <functional>
#include <memory>

class AppContext;
class EngineHost;
class Mp3Decoder;
class TemporaryFiles;
class QTimer;

// Decodes the current MP3 entry into a temporary WAV, with progress in the
// status window; the decoding timer notices the end.
class DecodeStage {
public:
    DecodeStage(AppContext& context, EngineHost& host, QTimer& tmrDecoding, TemporaryFiles& temporaries);
    ~DecodeStage();

    // Starts the decode and arms the timer; returns the temporary WAV's path.
    // A decode that cannot start marks the row "Red" and lets the timer find
    // no file, so the run goes on.
    QString DecodeToWav(const QString& mp3Path);
    // The temporary WAV for an MP3. A file of the user's already standing
    // there, or at its ".raw" name, is never touched: a free name beside it
    // is taken instead.
    static QString temporaryWavPath(const QString& mp3Path, const QString& tempFolder);

    // Called when the decoder reports its end, from its own signal.
    void setOnDone(std::function<void()> onDone) { onDone_ = std::move(onDone); }

    bool decoderIdle() const;
    // A decode that stopped on an error (a full disk, a broken stream)
    // leaves a cut WAV that must not be encoded: it is reported and
    // removed. False when the decode ran to its end.
    bool discardFailedDecode();
    void closeDecoder();
    // Stops a decode in progress and removes its temporary WAV.
    void abort();

private:
    void onProgress(qint32 frame);
    void refuse();
    void showStatus(const QString& mp3Path);

    AppContext& context_;
    EngineHost& host_;
    QTimer& tmrDecoding_;
    TemporaryFiles& temporaries_;
    std::unique_ptr<Mp3Decoder> decoder_;
    std::function<void()> onDone_;
};
