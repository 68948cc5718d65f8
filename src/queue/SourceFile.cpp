#include "queue/SourceFile.h"

#include "platform/RegularFile.h"

#include <QFileInfo>

bool SourceFile::hasAudioEnding(const QString& path)
{
    const QString ending = path.right(3).toLower();
    return ending == QStringLiteral("mp3") || ending == QStringLiteral("wav");
}

bool SourceFile::nameNotUtf8(const QString& path)
{
    return path.contains(QChar::ReplacementCharacter) && !QFileInfo(path).isSymLink() && !QFileInfo::exists(path);
}

std::optional<SourceFile> SourceFile::examine(const QString& path)
{
    if (!hasAudioEnding(path))
        return std::nullopt;
    // Only a regular file that opens can be converted; anything else (a
    // folder, a device, a pipe, a file without read permission) is left out.
    // The one descriptor that proves it also serves the probe.
    SourceFile source{path, path.right(3).toLower() == QStringLiteral("mp3"), 0, {}};
    const int fd = RegularFile::openDescriptor(path, false, &source.bytes);
    if (fd < 0)
        return std::nullopt;
    if (source.bytes == 0 || !source.mp3) {
        RegularFile::closeDescriptor(fd);
        return source.bytes == 0 ? std::nullopt : std::optional(source);
    }
    source.probe = Mp3Probe::read(fd);
    if (!source.probe.hasAudio)
        return std::nullopt;
    return source;
}
