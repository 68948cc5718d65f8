#pragma once

#include "engine/FileStatus.h"

#include <QString>

#include <functional>
#include <memory>

class AppContext;
class EngineHost;
class EntryMessages;
class Mp3Decoder;
class QTimer;
struct JobState;

// Decodes an entry's MP3 into a temporary WAV, with progress in the
// status window; the decoding timer notices the end.
class DecodeStage {
public:
    // With statusWindow set, the one-file progress window shows the decode.
    DecodeStage(AppContext& context, EngineHost& host, EntryMessages& messages, QTimer& tmrDecoding, JobState& job,
        int channels, bool statusWindow);
    ~DecodeStage();

    // Starts decoding the MP3 into wavPath and arms the timer. A decode that
    // cannot start is reported, naming the MP3 and the cause, and marks the
    // row "Red"; false then, and the timer stays off.
    bool DecodeToWav(const QString& mp3Path, const QString& wavPath);

    // Called when the decoder reports its end, from its own signal.
    void setOnDone(std::function<void()> onDone) { onDone_ = std::move(onDone); }

    bool decoderIdle() const;
    // How far the decode has come, 0 to 100.
    int percent() const { return percent_; }
    // A decode that stopped on an error (a full disk, a broken stream)
    // leaves a cut WAV that must not be encoded: it is reported and
    // removed. False when the decode ran to its end.
    bool discardFailedDecode(const QString& mp3Path);
    void closeDecoder();
    // Stops a decode in progress and removes its temporary WAV.
    void abort();

private:
    void onProgress(qint32 frame);
    void refuse(const QString& mp3Path, const QString& cause);
    void showStatus(const QString& mp3Path);

    AppContext& context_;
    EngineHost& host_;
    EntryMessages& messages_;
    QTimer& tmrDecoding_;
    JobState& job_;
    int channels_;
    bool statusWindow_;
    FileStatus status_;
    int percent_ = 0;
    std::unique_ptr<Mp3Decoder> decoder_;
    std::function<void()> onDone_;
    QString wavPath_;
};
