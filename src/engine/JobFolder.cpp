#include "engine/JobFolder.h"

#include "engine/JobFormats.h"
#include "engine/TemporaryFiles.h"
#include "platform/PathHelpers.h"
#include "platform/Paths.h"

#include <QDir>
#include <QTemporaryDir>

namespace {
// A new private folder from the pattern; empty with the reason on failure.
QString makeFolder(const QString& pattern, QString* error)
{
    QTemporaryDir folder(pattern);
    if (!folder.isValid()) {
        if (error)
            *error = folder.errorString();
        return QString();
    }
    folder.setAutoRemove(false);
    return folder.path();
}
}

bool JobFolder::make(const QString& tempFolder, const QString& sourcePath, TemporaryFiles& temporaries, QString* error)
{
    const QString preferred = tempFolder.isEmpty() ? PathHelpers::folderOf(sourcePath) : QDir::cleanPath(tempFolder);
    // Hidden beside the user's files; in a temporary folder a plain name.
    const QString prefix = tempFolder.isEmpty() ? QStringLiteral("/.tolvane-") : QStringLiteral("/tolvane-");
    QString made = JobFormats::windowsCanOpen(preferred) ? makeFolder(preferred + prefix + QStringLiteral("XXXXXX"), error) : QString();
    // A source folder that takes no files, or a path a Windows program
    // could not open, gives way to the system's temporary folder.
    if (made.isEmpty() && (tempFolder.isEmpty() || !JobFormats::windowsCanOpen(preferred)))
        made = makeFolder(Paths::systemTempFolder() + QStringLiteral("/tolvane-XXXXXX"), error);
    if (made.isEmpty())
        return false;
    path_ = made;
    handle_ = FolderHandle(path_);
    temporaries.addFolder(path_);
    return true;
}

QString JobFolder::path() const
{
    return path_.isEmpty() ? QString() : handle_.currentPath();
}

QString JobFolder::file(const QString& stemSource, const QString& extension) const
{
    const QString stem = PathHelpers::fileNameOf(PathHelpers::stripExtension(stemSource));
    const QString name = stem + extension;
    return path() + QLatin1Char('/') + (JobFormats::windowsCanOpen(name) && !stem.isEmpty() ? name : QStringLiteral("input") + extension);
}

bool JobFolder::remove()
{
    if (path_.isEmpty())
        return true;
    const bool removed = QDir(path()).removeRecursively();
    if (removed) {
        path_.clear();
        handle_ = FolderHandle();
    }
    return removed;
}
