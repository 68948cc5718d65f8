#include "engine/WavHeaderStrip.h"

#include "platform/PathHelpers.h"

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

bool WavHeaderStrip::writeAtStart(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.write(bytes) == bytes.size() && file.flush();
}

bool WavHeaderStrip::writeRecord(const QString& rawPath, const QString& wavPath) const
{
    QSaveFile record(recordPath_);
    if (!record.open(QIODevice::WriteOnly))
        return false;
    // Percent-encoded, so that no file name can break the record's lines.
    record.write(kRecordMagic + rawPath.toUtf8().toPercentEncoding() + '\n' + wavPath.toUtf8().toPercentEncoding() + '\n'
        + header_);
    return record.commit();
}

QString WavHeaderStrip::StripWavHeader(const QString& wavPath)
{
    const QString rawPath = rawPathFor(wavPath);
    // The saved header of a file not yet restored must never be overwritten.
    if (QFileInfo::exists(rawPath) || !pendingRawPath_.isEmpty() || QFileInfo::exists(recordPath_))
        return QString();
    QFile wav(wavPath);
    if (!wav.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray header = wav.read(kHeaderBytes);
    wav.close();
    // A file shorter than a header would grow when zeroed.
    if (header.size() != kHeaderBytes)
        return QString();
    header_ = header;
    if (!writeRecord(rawPath, wavPath))
        return QString();
    if (!QFile::rename(wavPath, rawPath)) {
        QFile::remove(recordPath_);
        return QString();
    }
    if (!writeAtStart(rawPath, QByteArray(kHeaderBytes, '\0'))) {
        writeAtStart(rawPath, header_);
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
    if (rawPath.isEmpty() || !writeAtStart(rawPath, header_))
        return QString();
    header_.fill('\0');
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
    const QList<QByteArray> fields = content.mid(kRecordMagic.size()).split('\n');
    const qsizetype headerStart = content.size() - kHeaderBytes;
    if (fields.size() < 3 || headerStart < kRecordMagic.size())
        return QString();
    const QString rawPath = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[0]));
    const QString wavPath = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[1]));
    QString restored;
    if (QFileInfo::exists(rawPath) && !QFileInfo::exists(wavPath)
        && writeAtStart(rawPath, content.mid(headerStart)) && QFile::rename(rawPath, wavPath))
        restored = wavPath;
    if (!QFileInfo::exists(rawPath))
        QFile::remove(recordPath_);
    return restored;
}
