/*
 * Takes a non-blocking exclusive flock on the log folder and keeps the descriptor open for the
 * object's life; the destructor's close releases the lock.
 */
#include "platform/InstanceLock.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::InstanceLock(QString folder) : folder_(std::move(folder)) {}

InstanceLock::~InstanceLock()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

bool InstanceLock::tryLock()
{
    if (descriptor_ >= 0)
        return true;
    const int fd = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Only EWOULDBLOCK means another holder; any other flock error lets the start go on.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return !held;
    }
    descriptor_ = fd;
    return true;
}
