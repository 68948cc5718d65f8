/*
 * Judges an encoder's output with checks that grow in cost: size, header, channel count, length,
 * then a full decode. The first check that fails gives the message and the rest are skipped.
 */
#include "engine/VqfCheck.h"

#include "engine/FileMessages.h"
#include "platform/VqfDecoding.h"
#include "platform/VqfReader.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {
QString seconds(double value)
{
    // One decimal place: 3.14159 gives "3.1 s".
    return QString::number(value, 'f', 1) + QStringLiteral(" s");
}

// "m:ss", the whole seconds a player shows.
QString playTime(double value)
{
    const qint64 whole = qint64(std::floor(value));
    // For 125.7, whole is 125, giving "2:05"; seconds are zero-padded to two digits.
    return QString::number(whole / 60) + QLatin1Char(':') + QStringLiteral("%1").arg(whole % 60, 2, 10, QLatin1Char('0'));
}
}

namespace VqfCheck {

QString problem(const QString& outputPath, const QString& vqfName, const QString& sourceName, int channels,
    double sourceSeconds, QString* decoderSaid)
{
    // The output's name is reserved as an empty file before the encoder
    // starts: empty or gone, the encoder wrote nothing to judge.
    if (QFileInfo(outputPath).size() == 0)
        return QStringLiteral("the encoder wrote no VQF");
    const std::optional<VqfReader> vqf = VqfReader::read(outputPath);
    if (!vqf)
        return FileMessages::quoted(vqfName) + QStringLiteral(" is not a VQF file");
    if (vqf->channels != channels)
        return FileMessages::quoted(vqfName) + QStringLiteral(" has %1 channel(s) where %2 were asked for").arg(vqf->channels).arg(channels);
    // A 10 s source gets max(0.5, 0.3) = 0.5 s of slack, and a 200 s source gets 6 s.
    const double tolerance = std::max(0.5, 0.03 * sourceSeconds);
    if (std::abs(vqf->seconds() - sourceSeconds) > tolerance)
        return FileMessages::quoted(vqfName) + QStringLiteral(" holds ") + seconds(vqf->seconds()) + QStringLiteral(" of the ")
            + seconds(sourceSeconds) + QStringLiteral(" of ") + FileMessages::quoted(sourceName);
    const VqfDecoding decoding = VqfDecoding::decode(outputPath);
    // No failure position means the decode reached the end.
    if (!decoding.failedAt)
        return QString();
    // The decoder's reason is written only when the caller passed a place for it.
    if (decoderSaid)
        *decoderSaid = decoding.reason;
    return FileMessages::quoted(vqfName) + QStringLiteral(" cannot be decoded after ") + playTime(*decoding.failedAt);
}

}
