/*
 * Copies a file's first bytes into a new file, trying cheaper kernel means first. copyInto tries a
 * reflink clone cut to length; failing that, copyRange loops copy_file_range. When that call is
 * unsupported, copyRange goes on through a buffer from the offset already reached. Whatever fails,
 * copyPrefix unlinks the half-made target.
 */
#include "platform/FileClone.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
// Owns a descriptor and closes it at scope exit. A negative value means none, so a failed open
// needs nothing further.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool fail(QString* error, int code)
{
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(code));
    return false;
}

// Loops because pwrite may write fewer bytes than asked. A return of zero or less gives false
// rather than looping forever.
bool writeWhole(int to, const char* data, ssize_t size, loff_t at)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(to, data, size_t(size), at);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
        at += written;
    }
    return true;
}

bool copyThroughBuffer(int from, int to, loff_t at, qint64 bytes)
{
    std::vector<char> buffer(1 << 20);
    while (bytes > 0) {
        // Reading and writing share one offset, so the target's bytes line up with the source's. A
        // read of zero, from a source shorter than bytes, counts as failure.
        const ssize_t got = ::pread(from, buffer.data(), size_t(std::min<qint64>(bytes, qint64(buffer.size()))), at);
        if (got <= 0 || !writeWhole(to, buffer.data(), got, at))
            return false;
        at += got;
        bytes -= got;
    }
    return true;
}

// copy_file_range refuses some pairs of file systems (EXDEV) and some file
// systems altogether; those bytes go through a buffer of ours.
bool copyRange(int from, int to, qint64 bytes)
{
    loff_t in = 0;
    loff_t out = 0;
    while (bytes > 0) {
        // The kernel advances in and out itself, so the buffered fallback resumes at in with what
        // is still left of bytes.
        const ssize_t done = ::copy_file_range(from, &in, to, &out, size_t(bytes), 0);
        if (done < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL))
            return copyThroughBuffer(from, to, in, bytes);
        if (done <= 0)
            return false;
        bytes -= done;
    }
    return true;
}

bool copyInto(int from, int to, qint64 bytes)
{
    // A clone shares every block; the part beyond `bytes` is cut off after.
    if (::ioctl(to, FICLONE, from) == 0)
        return ::ftruncate(to, bytes) == 0;
    return copyRange(from, to, bytes);
}
}

namespace FileClone {

bool copyPrefix(const QString& source, const QString& target, qint64 bytes, QString* error)
{
    const Descriptor from(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (from.get() < 0)
        return fail(error, errno);
    const QByteArray targetName = QFile::encodeName(target);
    const Descriptor to(::open(targetName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (to.get() < 0)
        return fail(error, errno);
    if (copyInto(from.get(), to.get(), bytes))
        return true;
    const int code = errno;
    ::unlink(targetName.constData());
    return fail(error, code);
}

}
