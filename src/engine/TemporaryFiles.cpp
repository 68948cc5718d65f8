#include "engine/TemporaryFiles.h"

#include "platform/PathHelpers.h"

#include <QFile>
#include <QFileInfo>

TemporaryFiles::TemporaryFiles(QString recordFolder)
    : recordPath_(std::move(recordFolder) + QStringLiteral("/Tolvane.tempfiles"))
{
}

// Percent-encoded, one a line, so that no file name can break the record.
void TemporaryFiles::add(const QString& path)
{
    QFile record(recordPath_);
    if (record.open(QIODevice::WriteOnly | QIODevice::Append))
        record.write(path.toUtf8().toPercentEncoding() + '\n');
}

void TemporaryFiles::forgetRemoved()
{
    QStringList remaining = recorded();
    remaining.removeIf([](const QString& path) { return !QFileInfo::exists(path); });
    rewrite(remaining);
}

void TemporaryFiles::rewrite(const QStringList& paths)
{
    QFile::remove(recordPath_);
    for (const QString& path : paths)
        add(path);
}

QStringList TemporaryFiles::recorded() const
{
    QFile record(recordPath_);
    QStringList paths;
    if (!record.open(QIODevice::ReadOnly))
        return paths;
    for (const QByteArray& line : record.readAll().split('\n')) {
        if (!line.isEmpty())
            paths << QString::fromUtf8(QByteArray::fromPercentEncoding(line));
    }
    return paths;
}

QStringList TemporaryFiles::removeLeftovers()
{
    QStringList removed;
    for (const QString& path : recorded()) {
        if (QFileInfo(path).isFile() && PathHelpers::DeleteFileRetry(path))
            removed << path;
    }
    forgetRemoved();
    return removed;
}
