#include "platform/PathHelpers.h"

#include <QFile>
#include <QFileInfo>

namespace PathHelpers {

QString StripExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.left(dot);
}

QString FileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

bool DeleteFileRetry(const QString& path)
{
    constexpr int kAttempts = 1000;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (QFile::remove(path))
            return true;
    }
    return false;
}

}
