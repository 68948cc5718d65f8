/*
 * Recreates the leftovers of an interrupted conversion. A record file is written first, holding
 * the .raw and WAV paths (percent-encoded), the WAV's time stamp if known, and its first 44 bytes.
 * Then the WAV is renamed to .raw and those bytes are zeroed.
 */
#include "OldHeaderStrip.h"

#include "platform/FileTime.h"
#include "platform/PathHelpers.h"

#include <QFile>

namespace OldHeaderStrip {

QString leave(const QString& recordFolder, const QString& wavPath)
{
    QFile wav(wavPath);
    if (!wav.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray header = wav.read(44);
    // The time stamp is taken before the rename and before the overwrite, which would change it.
    const std::optional<FileTime> modified = FileTime::of(wav);
    wav.close();
    if (header.size() != 44)
        return QString();
    // "song.WAV" gives "song.raw"; a name without .wav, e.g. "song.snd", gives "song.snd.raw".
    const QString rawPath = wavPath.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive)
        ? wavPath.left(wavPath.size() - 4) + QStringLiteral(".raw")
        : wavPath + QStringLiteral(".raw");
    QFile record(recordFolder + QStringLiteral("/Tolvane.wavheader"));
    if (!record.open(QIODevice::WriteOnly))
        return QString();
    record.write("TOLVANE-WAVHEADER\n" + rawPath.toUtf8().toPercentEncoding() + '\n' + wavPath.toUtf8().toPercentEncoding()
        + '\n' + (modified ? modified->toText() + '\n' : QByteArray()) + header);
    record.close();
    if (!QFile::rename(wavPath, rawPath))
        return QString();
    QFile raw(rawPath);
    // ReadWrite keeps the existing length, so only the first 44 bytes are overwritten; WriteOnly
    // would truncate the file.
    if (!raw.open(QIODevice::ReadWrite))
        return QString();
    raw.write(QByteArray(44, '\0'));
    return rawPath;
}

}
