#include "platform/InstanceLock.h"

InstanceLock::InstanceLock(const QString& folder) : lock_(folder + QStringLiteral("/Tolvane.lock"))
{
    // Held for the whole run, however long: only a holder that no longer
    // runs makes the lock stale, never its age.
    lock_.setStaleLockTime(0);
}

bool InstanceLock::tryLock()
{
    return lock_.tryLock(0) || lock_.error() != QLockFile::LockFailedError;
}
