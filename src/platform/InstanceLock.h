#pragma once

#include <QString>

// One running Tolvane per log folder. A second one would take the first
// one's live log for the trace of a crash, rotate it, and remove the
// temporary files of the first one's run. The lock is an advisory lock on
// the folder itself: it needs no space on the disk, and it goes with the
// process that holds it, however that process ends.
class InstanceLock {
public:
    explicit InstanceLock(QString folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False only when another running instance holds the lock; a folder
    // that cannot be opened (missing, unreadable) stops nothing, as the log
    // there is lost silently too.
    bool tryLock();

private:
    QString folder_;
    int descriptor_ = -1;
};
