#include "engine/TemporaryFiles.h"

#include "platform/FileStamp.h"
#include "platform/PathHelpers.h"

#include <QFile>
#include <QFileInfo>

TemporaryFiles::TemporaryFiles(QString recordFolder)
    : recordPath_(std::move(recordFolder) + QStringLiteral("/Tolvane.tempfiles"))
{
}

void TemporaryFiles::add(const QString& path)
{
    append({path, FileStamp::identity(path)});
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
        const bool same = entry.identity.isEmpty() ? QFileInfo(entry.path).isFile() : FileStamp::identity(entry.path) == entry.identity;
        if (same && PathHelpers::DeleteFileRetry(entry.path))
            removed << entry.path;
    }
    forgetRemoved();
    return removed;
}
