#include "platform/ProcessIdentity.h"

#include <QFile>
#include <QList>

namespace {
// The start time is field 22 of /proc/<pid>/stat; the fields after the
// command name (in parentheses, which may hold blanks) start at field 3.
QByteArray startTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    constexpr int kStartField = 22 - 3;
    if (fields.size() <= kStartField || fields.at(0) == "Z")
        return QByteArray();
    return fields.at(kStartField);
}
}

namespace ProcessIdentity {

QByteArray of(qint64 pid)
{
    const QByteArray start = pid > 0 ? startTime(pid) : QByteArray();
    return start.isEmpty() ? QByteArray() : QByteArray::number(pid) + ':' + start;
}

bool alive(const QByteArray& identity)
{
    const qint64 pid = pidOf(identity);
    return pid > 0 && of(pid) == identity;
}

qint64 pidOf(const QByteArray& identity)
{
    return identity.split(':').value(0).toLongLong();
}

}
