/*
 * Opens paths without blocking and rejects what fstat does not report as a regular file. It then
 * restores blocking mode before handing the descriptor on. open() and canRead() build on that
 * check.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

int openDescriptor(const QString& path, bool forWriting, qint64* size)
{
    // Non-blocking, so that a pipe answers at once; what is found open is
    // then checked before anything is read.
    const int access = forWriting ? O_RDWR : O_RDONLY;
    // O_CLOEXEC keeps the descriptor out of child processes this program starts.
    const int fd = ::open(QFile::encodeName(path).constData(), access | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status {};
    const int flags = ::fcntl(fd, F_GETFL);
    // Blocking mode is restored so that later reads wait for data as usual.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0
        || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    if (size)
        *size = status.st_size;
    return fd;
}

void closeDescriptor(int fd)
{
    ::close(fd);
}

bool open(QFile& file, const QString& path, QIODevice::OpenMode mode)
{
    const int fd = openDescriptor(path, mode.testFlag(QIODevice::WriteOnly));
    if (fd < 0)
        return false;
    // Once the QFile holds the descriptor, AutoCloseHandle makes the QFile close it; only on a
    // failed open is it closed here.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool canRead(const QString& path)
{
    const int fd = openDescriptor(path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

}
