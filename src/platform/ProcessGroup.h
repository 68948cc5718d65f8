#pragma once

#include <QList>
#include <QSet>

// The processes of one process group, so that an encoder and every program it
// started can be ended together. Wine starts a Windows program's helpers and,
// in a prefix it has not set up yet, the prefix's set-up in the starting
// program's group; those belong to the prefix, not to the encoder.
class ProcessGroup {
public:
    explicit ProcessGroup(qint64 groupId) : groupId_(groupId) {}

    // The group's processes except wine's own programs from the prefix's
    // system folder.
    QList<qint64> encoderProcesses() const;
    // Whose windows are the encoder's: the group's number as a process, even
    // one leading no group, and the group's encoder processes (through wine's
    // start, the program's window is its child's).
    QSet<quint32> windowOwners() const;
    // Kills them at once and waits a while until they are gone; the group's
    // leader, once killed, counts as gone: it is reaped by its owner.
    void kill() const;
    // Once the leader has ended and been reaped: kills what it left in its
    // group, which may still write to the leader's files. The leader's number
    // is left alone, as it may already be another program's.
    void killLeftBehind() const;

private:
    void killUntilGone(bool withLeader) const;

    qint64 groupId_;
};
