#pragma once

#include "engine/FileStatus.h"

#include <QString>

#include <functional>
#include <memory>

class ActivityLog;
class EngineHost;
class EntryMessages;
class Mp3Decoder;

// Decodes a file's MP3 into a temporary WAV, with progress in the status
// window of a run of one file at a time; its end is told, not polled.
class DecodeStage {
public:
    // With statusWindow set, the one-file progress window shows the decode.
    DecodeStage(const ActivityLog& log, EngineHost& host, EntryMessages& messages, int channels, bool statusWindow);
    ~DecodeStage();

    // Starts decoding the MP3 into wavPath. A decode that cannot start is
    // reported, naming the MP3 and the cause: false then.
    bool start(const QString& mp3Path, const QString& wavPath);
    // Called once the decode has ended, from the decoder's own signal.
    void setOnDone(std::function<void()> onDone) { onDone_ = std::move(onDone); }

    // How far the decode has come, 0 to 100.
    int percent() const { return percent_; }
    // A decode that stopped on an error (a full disk, a broken stream)
    // leaves a cut WAV that must not be encoded: it is reported and
    // removed. False when the decode ran to its end.
    bool discardFailedDecode(const QString& mp3Path);
    void close();
    // Stops a decode in progress and removes its temporary WAV.
    void abort();

private:
    void onProgress(qint32 frame);
    void refuse(const QString& mp3Path, const QString& cause);
    void showStatus(const QString& mp3Path);

    const ActivityLog& log_;
    EngineHost& host_;
    EntryMessages& messages_;
    int channels_;
    bool statusWindow_;
    FileStatus status_;
    int percent_ = 0;
    bool decoding_ = false;
    std::unique_ptr<Mp3Decoder> decoder_;
    std::function<void()> onDone_;
    QString wavPath_;
};
