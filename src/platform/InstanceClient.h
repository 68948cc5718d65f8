#pragma once

#include <QStringList>

// A second start's side: hands its paths to the Tolvane that runs over the
// same log folder. It waits (it has nothing else to do), but never longer
// than the deadline.
class InstanceClient {
public:
    // True once the running instance confirmed that it took the paths;
    // false when nobody of this user answers on the name in time.
    static bool handOver(const QString& name, const QStringList& paths, int deadlineMs);
};
