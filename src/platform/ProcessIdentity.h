#pragma once

#include <QByteArray>

// Which process a number names: its number and the time it started, so
// that a process recorded before a crash is never mistaken for a later one
// that got the same number.
namespace ProcessIdentity {

// "pid:start" of a living process, or empty.
QByteArray of(qint64 pid);
// Whether the process the identity names still runs.
bool alive(const QByteArray& identity);
// The process number in an identity, or 0.
qint64 pidOf(const QByteArray& identity);

}
