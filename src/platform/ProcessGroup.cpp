#include "platform/ProcessGroup.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>

namespace {
constexpr int kEndTimeoutMs = 3000;

// The group of a living process: the state and the group follow the command
// name in /proc/<pid>/stat, which is in parentheses and may hold blanks and
// parentheses itself. A dead process waiting to be reaped has none.
qint64 groupOf(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 3 || fields.at(0) == "Z")
        return -1;
    return fields.at(2).toLongLong();
}

// Wine names a Windows program's process after the program's Windows path.
bool isWineSystemProgram(const QString& pid)
{
    QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    const QByteArray program = cmdline.readAll().split('\0').value(0);
    return program.toLower().startsWith("c:\\windows\\");
}
}

QList<qint64> ProcessGroup::encoderProcesses() const
{
    QList<qint64> found;
    if (groupId_ <= 0)
        return found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && groupOf(entry) == groupId_ && (pid == groupId_ || !isWineSystemProgram(entry)))
            found.append(pid);
    }
    return found;
}

QSet<quint32> ProcessGroup::windowOwners() const
{
    QSet<quint32> owners;
    if (groupId_ <= 0)
        return owners;
    owners.insert(quint32(groupId_));
    for (qint64 pid : encoderProcesses())
        owners.insert(quint32(pid));
    return owners;
}

// A killed process that is not our child dies on its own time, and may write
// a little more meanwhile: what it wrote is only judged once it is gone.
void ProcessGroup::kill() const
{
    killUntilGone(true);
}

void ProcessGroup::killLeftBehind() const
{
    killUntilGone(false);
}

void ProcessGroup::killUntilGone(bool withLeader) const
{
    const auto remaining = [this, withLeader] {
        QList<qint64> found = encoderProcesses();
        if (!withLeader)
            found.removeAll(groupId_);
        return found;
    };
    QDeadlineTimer deadline(kEndTimeoutMs);
    for (QList<qint64> left = remaining(); !left.isEmpty() && !deadline.hasExpired(); left = remaining()) {
        for (qint64 pid : left)
            ::kill(pid_t(pid), SIGKILL);
        QThread::msleep(5);
    }
}
