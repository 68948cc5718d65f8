#include "queue/SourceFile.h"

#include "platform/RegularFile.h"

#include <QFileInfo>

namespace {

QString unopenedRefusal(const QString& path)
{
    const QFileInfo info(path);
    if (SourceFile::nameNotUtf8(path))
        return QStringLiteral("has a name that is not UTF-8 text");
    if (!info.exists())
        return QStringLiteral("does not exist");
    if (info.isFile())
        return QStringLiteral("cannot be read");
    return QStringLiteral("is not an MP3 or WAV file");
}

}

bool SourceFile::hasAudioEnding(const QString& path)
{
    const QString ending = path.right(3).toLower();
    return ending == QStringLiteral("mp3") || ending == QStringLiteral("wav");
}

bool SourceFile::nameNotUtf8(const QString& path)
{
    return path.contains(QChar::ReplacementCharacter) && !QFileInfo(path).isSymLink() && !QFileInfo::exists(path);
}

std::optional<SourceFile> SourceFile::examine(const QString& path, QString* refusal)
{
    const auto refused = [refusal](const QString& why) {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    const QString notAudio = QStringLiteral("is not an MP3 or WAV file");
    if (!hasAudioEnding(path))
        return refused(notAudio);
    // Only a regular file that opens can be converted; anything else (a
    // folder, a device, a pipe, a file without read permission) is left out.
    // The one descriptor that proves it also serves the probe.
    SourceFile source{path, path.right(3).toLower() == QStringLiteral("mp3"), 0, {}};
    const int fd = RegularFile::openDescriptor(path, false, &source.bytes);
    if (fd < 0)
        return refused(unopenedRefusal(path));
    if (source.bytes == 0 || !source.mp3) {
        RegularFile::closeDescriptor(fd);
        if (source.bytes == 0)
            return refused(QStringLiteral("is empty"));
        return source;
    }
    source.probe = Mp3Probe::read(fd);
    if (!source.probe.hasAudio)
        return refused(notAudio);
    return source;
}
