/*
 * Finds other processes whose /proc executable link resolves to the watched file, and polls that
 * scan every 100 ms until none is left or a limit passes.
 */
#include "OldProgramWatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {
constexpr std::chrono::milliseconds kPollInterval{100};
}

// Symlinks are resolved so the path can match /proc link targets; a missing file gives an empty
// path, hence the absolute fallback.
OldProgramWatch::OldProgramWatch(QString executable) : executable_(QFileInfo(executable).canonicalFilePath())
{
    if (executable_.isEmpty())
        executable_ = QFileInfo(executable).absoluteFilePath();
}

bool OldProgramWatch::isRunning() const
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : processes) {
        // Skips this process and non-numeric entries such as self.
        if (pid == self || pid.toLongLong() == 0)
            continue;
        if (QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget() == executable_)
            return true;
    }
    return false;
}

bool OldProgramWatch::waitUntilEnded(std::chrono::milliseconds limit) const
{
    const QDeadlineTimer deadline(limit);
    while (isRunning()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(static_cast<unsigned long>(kPollInterval.count()));
    }
    return true;
}
