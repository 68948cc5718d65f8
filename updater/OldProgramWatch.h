#pragma once

#include <QString>

#include <chrono>

// Watches for processes that run a given executable file.
class OldProgramWatch {
public:
    explicit OldProgramWatch(QString executable);

    // Whether a process other than this one runs the executable.
    bool isRunning() const;
    // Waits until no process runs it; false when one still does after limit.
    bool waitUntilEnded(std::chrono::milliseconds limit) const;

private:
    QString executable_;
};
