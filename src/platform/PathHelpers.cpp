/*
 * Splits "/"-separated paths by plain string search, and deletes files with repeated attempts.
 */
#include "platform/PathHelpers.h"

#include <QFile>
#include <QFileInfo>

namespace PathHelpers {

QString stripExtension(const QString& path)
{
    // A dot in a folder's name is no extension: "v1.0/take" stays whole.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // "v1.0/take": the last dot (2) comes before the last slash (4), so the path is kept. With no
    // dot, -1 also keeps it.
    return dot <= path.lastIndexOf(QLatin1Char('/')) ? path : path.left(dot);
}

QString fileNameOf(const QString& path)
{
    // With no slash, lastIndexOf gives -1 and mid(0) returns the whole path.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

bool deleteFileRetry(const QString& path, QString* lastError)
{
    constexpr int kAttempts = 1000;
    QFile file(path);
    // An empty, missing or non-regular path returns false at once and leaves lastError untouched.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    // The attempts follow one another with no pause between them.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (file.remove())
            return true;
    }
    if (lastError)
        *lastError = file.errorString();
    return false;
}

}
