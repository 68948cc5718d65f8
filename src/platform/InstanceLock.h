#pragma once

#include <QLockFile>
#include <QString>

// One running Tolvane per log folder. A second one would take the first
// one's live log for the trace of a crash, rotate it, and restore the WAV
// that the first one's encoder is reading.
class InstanceLock {
public:
    explicit InstanceLock(const QString& folder);

    // False only when another running instance holds the lock. A lock left
    // behind by an instance that was killed or crashed is taken over; a
    // folder where no lock can be made (read-only, say) stops nothing, as
    // the log there is lost silently too.
    bool tryLock();

private:
    QLockFile lock_;
};
