/*
 * Reads and sets a file's modification time through its open descriptor at full nanosecond
 * precision. It also turns that time into text and back as two decimal numbers separated by one
 * space.
 */
#include "platform/FileTime.h"

#include <QFile>
#include <QList>

#include <sys/stat.h>

namespace {
constexpr qint64 kNanosecondsPerSecond = 1000000000;
}

std::optional<FileTime> FileTime::of(const QFile& file)
{
    struct stat status {};
    if (file.handle() < 0 || ::fstat(file.handle(), &status) != 0)
        return std::nullopt;
    return FileTime(qint64(status.st_mtim.tv_sec), qint64(status.st_mtim.tv_nsec));
}

bool FileTime::applyTo(QFile& file) const
{
    // Buffered bytes written later would set the time anew.
    if (file.handle() < 0 || !file.flush())
        return false;
    // UTIME_OMIT in the first entry leaves the access time as it is; the second entry sets the
    // modification time.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds_), long(nanoseconds_)}};
    return ::futimens(file.handle(), times) == 0;
}

QByteArray FileTime::toText() const
{
    return QByteArray::number(seconds_) + ' ' + QByteArray::number(nanoseconds_);
}

std::optional<FileTime> FileTime::fromText(const QByteArray& text)
{
    const QList<QByteArray> parts = text.split(' ');
    bool secondsOk = false;
    bool nanosecondsOk = false;
    if (parts.size() != 2)
        return std::nullopt;
    const qint64 seconds = parts[0].toLongLong(&secondsOk);
    const qint64 nanoseconds = parts[1].toLongLong(&nanosecondsOk);
    // Nanoseconds must lie from 0 to 999999999, so "5 1000000000" gives nothing, as does "5  3"
    // with its three parts.
    if (!secondsOk || !nanosecondsOk || nanoseconds < 0 || nanoseconds >= kNanosecondsPerSecond)
        return std::nullopt;
    return FileTime(seconds, nanoseconds);
}
