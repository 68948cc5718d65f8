#include "engine/WavHeaderStrip.h"

#include "platform/PathHelpers.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
const QByteArray kRecordMagic("TOLVANE-WAVHEADER\n");
}

WavHeaderStrip::WavHeaderStrip(QString recordFolder)
    : recordPath_(std::move(recordFolder) + QStringLiteral("/Tolvane.wavheader")), header_(kHeaderBytes, '\0')
{
}

QString WavHeaderStrip::rawPathFor(const QString& wavPath)
{
    if (wavPath.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive))
        return wavPath.left(wavPath.size() - 4) + QStringLiteral(".raw");
    return wavPath + QStringLiteral(".raw");
}

bool WavHeaderStrip::writeAtStart(const QString& path, const QByteArray& bytes, const std::optional<FileTime>& modified)
{
    QFile file;
    if (!RegularFile::open(file, path, QIODevice::ReadWrite) || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    if (modified)
        modified->applyTo(file);
    return true;
}

bool WavHeaderStrip::writeRecord(const QString& rawPath, const QString& wavPath) const
{
    QSaveFile record(recordPath_);
    if (!record.open(QIODevice::WriteOnly))
        return false;
    // Percent-encoded, so that no file name can break the record's lines.
    record.write(kRecordMagic + rawPath.toUtf8().toPercentEncoding() + '\n' + wavPath.toUtf8().toPercentEncoding() + '\n'
        + (modified_ ? modified_->toText() + '\n' : QByteArray()) + header_);
    return record.commit();
}

QString WavHeaderStrip::StripWavHeader(const QString& wavPath)
{
    const QString rawPath = rawPathFor(wavPath);
    // The saved header of a file not yet restored must never be overwritten.
    if (QFileInfo::exists(rawPath) || !pendingRawPath_.isEmpty() || QFileInfo::exists(recordPath_))
        return QString();
    QFile wav;
    if (!RegularFile::open(wav, wavPath, QIODevice::ReadOnly))
        return QString();
    const QByteArray header = wav.read(kHeaderBytes);
    const std::optional<FileTime> modified = FileTime::of(wav);
    wav.close();
    // A file shorter than a header would grow when zeroed.
    if (header.size() != kHeaderBytes)
        return QString();
    header_ = header;
    modified_ = modified;
    if (!writeRecord(rawPath, wavPath))
        return QString();
    if (!QFile::rename(wavPath, rawPath)) {
        QFile::remove(recordPath_);
        return QString();
    }
    if (!writeAtStart(rawPath, QByteArray(kHeaderBytes, '\0'))) {
        writeAtStart(rawPath, header_, modified_);
        QFile::rename(rawPath, wavPath);
        QFile::remove(recordPath_);
        return QString();
    }
    strippedWavPath_ = wavPath;
    pendingRawPath_ = rawPath;
    return rawPath;
}

QString WavHeaderStrip::RestoreWavHeader(const QString& rawPath)
{
    if (rawPath.isEmpty() || !writeAtStart(rawPath, header_, modified_))
        return QString();
    header_.fill('\0');
    modified_.reset();
    // The file goes back under the exact name it had.
    const QString wavPath = rawPath == pendingRawPath_ ? strippedWavPath_
                                                       : PathHelpers::StripExtension(rawPath) + QStringLiteral(".wav");
    if (!QFile::rename(rawPath, wavPath))
        return QString();
    pendingRawPath_.clear();
    QFile::remove(recordPath_);
    return wavPath;
}

QString WavHeaderStrip::recoverPending()
{
    QFile record(recordPath_);
    if (!record.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray content = record.readAll();
    record.close();
    if (!content.startsWith(kRecordMagic))
        return QString();
    // The two paths, each on a line, the time on a line of its own, then the header.
    const qsizetype headerStart = content.size() - kHeaderBytes;
    const qsizetype rawEnd = content.indexOf('\n', kRecordMagic.size());
    const qsizetype wavEnd = rawEnd < 0 ? -1 : content.indexOf('\n', rawEnd + 1);
    if (wavEnd < 0 || wavEnd >= headerStart)
        return QString();
    const auto text = [&content](qsizetype from, qsizetype to) {
        return QString::fromUtf8(QByteArray::fromPercentEncoding(content.mid(from, to - from)));
    };
    const QString rawPath = text(kRecordMagic.size(), rawEnd);
    const QString wavPath = text(rawEnd + 1, wavEnd);
    // A record written before times were kept has no time line.
    const QByteArray timeLine = content.mid(wavEnd + 1, headerStart - wavEnd - 1);
    const std::optional<FileTime> modified =
        timeLine.endsWith('\n') ? FileTime::fromText(timeLine.chopped(1)) : std::nullopt;
    // A file the user made at the WAV's name meanwhile is never overwritten:
    // the WAV comes back beside it under a name of its own.
    QString target = wavPath;
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n) {
        target = PathHelpers::StripExtension(wavPath) + QStringLiteral(" (restored")
            + (n > 1 ? QLatin1Char(' ') + QString::number(n) : QString()) + QStringLiteral(").")
            + QFileInfo(wavPath).suffix();
    }
    QString restored;
    if (QFileInfo::exists(rawPath) && writeAtStart(rawPath, content.mid(headerStart), modified)
        && QFile::rename(rawPath, target))
        restored = target;
    if (!QFileInfo::exists(rawPath))
        QFile::remove(recordPath_);
    return restored;
}
