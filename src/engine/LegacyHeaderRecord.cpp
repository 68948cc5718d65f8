#include "engine/LegacyHeaderRecord.h"

#include "platform/FileTime.h"
#include "platform/PathHelpers.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {
const QByteArray kRecordMagic("TOLVANE-WAVHEADER\n");

bool writeAtStart(const QString& path, const QByteArray& bytes, const std::optional<FileTime>& modified)
{
    QFile file;
    if (!RegularFile::open(file, path, QIODevice::ReadWrite) || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    if (modified)
        modified->applyTo(file);
    return true;
}

// A file the user made at the WAV's name meanwhile is never overwritten:
// the WAV comes back beside it under a name of its own.
QString freeTarget(const QString& wavPath)
{
    QString target = wavPath;
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n) {
        target = PathHelpers::stripExtension(wavPath) + QStringLiteral(" (restored")
            + (n > 1 ? QLatin1Char(' ') + QString::number(n) : QString()) + QStringLiteral(").")
            + QFileInfo(wavPath).suffix();
    }
    return target;
}
}

LegacyHeaderRecord::LegacyHeaderRecord(const QString& recordFolder)
    : recordPath_(recordFolder + QStringLiteral("/Tolvane.wavheader"))
{
}

LegacyHeaderRecord::Outcome LegacyHeaderRecord::recover()
{
    Outcome outcome;
    QFile record(recordPath_);
    if (!record.open(QIODevice::ReadOnly))
        return outcome;
    const QByteArray content = record.readAll();
    record.close();
    // The two paths, each on a line, the time on a line of its own, then the header.
    const qsizetype headerStart = content.size() - kHeaderBytes;
    const qsizetype rawEnd = content.indexOf('\n', kRecordMagic.size());
    const qsizetype wavEnd = rawEnd < 0 ? -1 : content.indexOf('\n', rawEnd + 1);
    if (!content.startsWith(kRecordMagic) || wavEnd < 0 || wavEnd >= headerStart) {
        QFile::remove(recordPath_);
        return outcome;
    }
    const auto text = [&content](qsizetype from, qsizetype to) {
        return QString::fromUtf8(QByteArray::fromPercentEncoding(content.mid(from, to - from)));
    };
    const QString rawPath = text(kRecordMagic.size(), rawEnd);
    const QString wavPath = text(rawEnd + 1, wavEnd);
    // A record written before times were kept has no time line.
    const QByteArray timeLine = content.mid(wavEnd + 1, headerStart - wavEnd - 1);
    const std::optional<FileTime> modified =
        timeLine.endsWith('\n') ? FileTime::fromText(timeLine.chopped(1)) : std::nullopt;
    const QString target = freeTarget(wavPath);
    if (QFileInfo::exists(rawPath) && writeAtStart(rawPath, content.mid(headerStart), modified)
        && QFile::rename(rawPath, target))
        outcome.restored = target;
    else
        outcome.lost = wavPath;
    QFile::remove(recordPath_);
    return outcome;
}
