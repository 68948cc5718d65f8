#include "engine/TemporaryFiles.h"

#include "platform/PathHelpers.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace {
// The file itself, not what a name happens to point at: a file the user
// makes later under a recorded name is another file, even where it gets a
// freed inode number again (its birth time then tells).
QByteArray identityOf(const QString& path)
{
    struct statx status {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &status) != 0)
        return QByteArray();
    QByteArray identity = QByteArray::number(status.stx_dev_major) + ':' + QByteArray::number(status.stx_dev_minor) + ':'
        + QByteArray::number(quint64(status.stx_ino));
    if (status.stx_mask & STATX_BTIME)
        identity += ':' + QByteArray::number(qint64(status.stx_btime.tv_sec)) + '.' + QByteArray::number(status.stx_btime.tv_nsec);
    return identity;
}
}

TemporaryFiles::TemporaryFiles(QString recordFolder)
    : recordPath_(std::move(recordFolder) + QStringLiteral("/Tolvane.tempfiles"))
{
}

void TemporaryFiles::add(const QString& path)
{
    append({path, identityOf(path)});
}

// Percent-encoded, one a line, so that no file name can break the record.
void TemporaryFiles::append(const Entry& entry)
{
    QFile record(recordPath_);
    if (record.open(QIODevice::WriteOnly | QIODevice::Append))
        record.write(entry.path.toUtf8().toPercentEncoding() + '\t' + entry.identity + '\n');
}

QList<TemporaryFiles::Entry> TemporaryFiles::recorded() const
{
    QFile record(recordPath_);
    QList<Entry> entries;
    if (!record.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray& line : record.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (!fields.first().isEmpty())
            entries.append({QString::fromUtf8(QByteArray::fromPercentEncoding(fields.first())), fields.value(1)});
    }
    return entries;
}

void TemporaryFiles::forgetRemoved()
{
    const QList<Entry> entries = recorded();
    QFile::remove(recordPath_);
    for (const Entry& entry : entries) {
        if (QFileInfo::exists(entry.path) || QFileInfo(entry.path).isSymLink())
            append(entry);
    }
}

QStringList TemporaryFiles::removeLeftovers()
{
    QStringList removed;
    for (const Entry& entry : recorded()) {
        const bool same = entry.identity.isEmpty() ? QFileInfo(entry.path).isFile() : identityOf(entry.path) == entry.identity;
        if (same && PathHelpers::DeleteFileRetry(entry.path))
            removed << entry.path;
    }
    forgetRemoved();
    return removed;
}
