#pragma once

#include <QLockFile>
#include <QString>

// One running Tolvane per log folder. A second one would take the first
// one's live log for the trace of a crash, rotate it, and restore the WAV
// that the first one's encoder is reading.
class InstanceLock {
public:
    explicit InstanceLock(const QString& folder);

    // Whether this program holds the lock now. A lock left behind by an
    // instance that was killed or crashed is taken over.
    bool tryLock();

private:
    QLockFile lock_;
};
