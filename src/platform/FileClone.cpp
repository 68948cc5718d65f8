#include "platform/FileClone.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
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

// copy_file_range falls back to a plain copy inside the kernel where the
// file systems differ.
bool copyRange(int from, int to, qint64 bytes)
{
    loff_t in = 0;
    loff_t out = 0;
    while (bytes > 0) {
        const ssize_t done = ::copy_file_range(from, &in, to, &out, size_t(bytes), 0);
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
