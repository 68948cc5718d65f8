/*
 * Collects the refused files in the order they were added and gives them back as a one-line
 * summary or as a full list.
 */
#include "queue/NotAdded.h"

#include "platform/PathHelpers.h"

void NotAdded::add(const QString& path, const QString& why)
{
    files_.append({path, why});
}

void NotAdded::clear()
{
    files_.clear();
}

bool NotAdded::isEmpty() const
{
    return files_.isEmpty();
}

QString NotAdded::summary() const
{
    if (files_.isEmpty())
        return QString();
    const File& first = files_.first();
    const qsizetype count = files_.size();
    // With two files, the first "/m/x.mp3" because it "is empty", this reads "2 files not added:
    // x.mp3 is empty, …".
    return QString::number(count) + (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"))
        + QStringLiteral(" not added: ") + PathHelpers::fileNameOf(first.path) + QLatin1Char(' ') + first.why
        + (count > 1 ? QStringLiteral(", …") : QString());
}

QString NotAdded::details() const
{
    QStringList lines;
    for (const File& file : files_)
        lines.append(file.path + QLatin1Char(' ') + file.why);
    return lines.join(QLatin1Char('\n'));
}
