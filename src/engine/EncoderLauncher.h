#pragma once

#include "engine/FileStatus.h"

#include <QString>

#include <functional>
#include <memory>

class AppContext;
class EncoderBackend;
class EncoderProcess;
class EngineHost;
class EntryMessages;
class QTimer;
struct JobState;
struct RunOptions;

// Starts the chosen encoder for the current entry and watches it: whether
// it still runs, its progress, and killing it on cancel.
class EncoderLauncher {
public:
    EncoderLauncher(AppContext& context, EngineHost& host, EntryMessages& messages, QTimer& tmrEncoding,
        const JobState& job, const RunOptions& options, const EncoderBackend& backend, bool& runCancelled);
    ~EncoderLauncher();

    void LaunchEncoder();
    // Called when a started encoder ends, from the process's own signal:
    // whoever reacts must not finish the entry inside it.
    void setOnEnded(std::function<void()> onEnded) { onEnded_ = std::move(onEnded); }
    bool isRunning() const;
    // Killed or crashed: whatever it wrote is no VQF. Its exit code, on the
    // other hand, proves nothing either way.
    bool endedBySignal() const;
    int exitCode() const;
    // The encoder's own percentage, from its window title or from the lines
    // it prints, shown in the one-file progress window when one file
    // converts at a time.
    int showProgress();
    // Keeps the running encoder's windows as the settings ask; on each tick.
    void keepEncoderWindows();
    void terminate();
    qint64 EncoderTaskId() const { return taskId_; }
    // The last line of errors of an encoder whose output is kept; empty
    // otherwise.
    QString encoderSaid() const;
    // Whether the last launch started a process.
    bool startedThisEntry() const { return started_; }

private:
    void reportNotFound();
    void prepareStatusWindow();

    AppContext& context_;
    EngineHost& host_;
    EntryMessages& messages_;
    QTimer& tmrEncoding_;
    const JobState& job_;
    const RunOptions& options_;
    const EncoderBackend& backend_;
    // A missing encoder ends the whole run.
    bool& runCancelled_;
    FileStatus status_;
    std::unique_ptr<EncoderProcess> process_;
    std::function<void()> onEnded_;
    qint64 taskId_ = 0;
    int printedPercent_ = 0;
    bool started_ = false;
};
