#pragma once

#include <QString>

#include <memory>

class AppContext;
class MainWindow;
class Mp3Decoder;
class QTimer;

// Decodes the current MP3 entry into a temporary WAV, with progress in the
// status window; the decoding timer notices the end.
class DecodeStage {
public:
    DecodeStage(AppContext& context, MainWindow& window, QTimer& tmrDecoding);
    ~DecodeStage();

    // Starts the decode and arms the timer; returns the temporary WAV's path.
    // A decode that cannot start marks the row "Red" and lets the timer find
    // no file, so the run goes on.
    QString DecodeToWav(const QString& mp3Path);
    // The temporary WAV for an MP3. A file of the user's already standing
    // there, or at its ".raw" name, is never touched: a free name beside it
    // is taken instead.
    static QString temporaryWavPath(const QString& mp3Path, const QString& tempFolder);

    bool decoderIdle() const;
    void closeDecoder();
    // Stops a decode in progress and removes its temporary WAV.
    void abort();

private:
    void onProgress(qint32 frame);
    void refuse();
    void showStatus(const QString& mp3Path);

    AppContext& context_;
    MainWindow& window_;
    QTimer& tmrDecoding_;
    std::unique_ptr<Mp3Decoder> decoder_;
};
