#pragma once

#include "engine/EncoderBackend.h"
#include "engine/FileStatus.h"

#include <QString>

#include <functional>
#include <memory>

class ActivityLog;
class EncoderProcess;
class EngineHost;
class EntryMessages;
struct RunOptions;

// Starts the run's encoder for one file and watches it: whether it still
// runs, its progress, and ending it on cancel.
class EncoderLauncher {
public:
    EncoderLauncher(const ActivityLog& log, EngineHost& host, EntryMessages& messages, const RunOptions& options,
        const EncoderBackend& backend);
    ~EncoderLauncher();

    // False when the program could not be started, which is told in a box:
    // no other file of the run can be converted then.
    bool launch(const EncoderBackend::Command& command, const QString& source);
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
    qint64 processId() const { return processId_; }
    // The last line of errors of an encoder whose output is kept; empty
    // otherwise.
    QString encoderSaid() const;
    bool started() const { return started_; }

private:
    void reportNotFound();
    void prepareStatusWindow(const QString& source);
    bool start(const EncoderBackend::Command& command);

    const ActivityLog& log_;
    EngineHost& host_;
    EntryMessages& messages_;
    const RunOptions& options_;
    const EncoderBackend& backend_;
    FileStatus status_;
    std::unique_ptr<EncoderProcess> process_;
    std::function<void()> onEnded_;
    qint64 processId_ = 0;
    int printedPercent_ = 0;
    bool started_ = false;
};
