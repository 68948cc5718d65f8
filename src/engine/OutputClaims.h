#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <set>

// Which entry of a run writes each VQF. An entry takes its VQF once it has
// started (neither missing nor skipped); a later entry for the same VQF
// waits while that one converts, is refused once it has converted, and
// takes the VQF in its place when it ends without one. One VQF may have
// several names through a linked folder: outputs are compared by their
// folder's real path.
class OutputClaims {
public:
    void clear();
    // The entry that holds the VQF of this source, if any.
    std::optional<int> holder(const QString& source) const;
    void take(const QString& source, int index);
    // The entry waits until the holder ends.
    void wait(int holder, int index);
    // The entry has ended: a VQF it did not convert is free again, and the
    // entries waiting for it are ready to start.
    void release(int index, bool converted);
    // The first entry ready to start again, in list order.
    std::optional<int> takeReady();
    bool hasReady() const { return !ready_.empty(); }

private:
    QHash<QString, int> holders_;
    QHash<int, QString> held_;
    QHash<int, QList<int>> waiting_;
    std::set<int> ready_;
};
