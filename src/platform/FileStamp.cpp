/*
 * Builds a stamp from stat and an identity string from statx.
 */
#include "platform/FileStamp.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

FileStamp FileStamp::of(const QString& path)
{
    FileStamp stamp;
    struct stat status {};
    // An empty path, or one stat cannot read, yields the default stamp: exists false and every
    // field zero. So any two absent files compare equal.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return stamp;
    stamp.exists_ = true;
    stamp.device_ = status.st_dev;
    stamp.inode_ = status.st_ino;
    stamp.size_ = status.st_size;
    stamp.modifiedSeconds_ = status.st_mtim.tv_sec;
    stamp.modifiedNanoseconds_ = status.st_mtim.tv_nsec;
    return stamp;
}

QByteArray FileStamp::identity(const QString& path)
{
    struct statx status {};
    // AT_SYMLINK_NOFOLLOW describes a link itself. The birth time is appended only when the mask
    // says the file system returned it, as in "8:1:1234:100.5".
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &status) != 0)
        return QByteArray();
    QByteArray text = QByteArray::number(status.stx_dev_major) + ':' + QByteArray::number(status.stx_dev_minor) + ':'
        + QByteArray::number(quint64(status.stx_ino));
    if (status.stx_mask & STATX_BTIME)
        text += ':' + QByteArray::number(qint64(status.stx_btime.tv_sec)) + '.' + QByteArray::number(status.stx_btime.tv_nsec);
    return text;
}
