#include "queue/DirectoryScan.h"

#include "core/AppContext.h"
#include "platform/DialogSeam.h"
#include "platform/Paths.h"
#include "queue/BrowseDirDialog.h"
#include "queue/FileQueue.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <vector>

DirectoryScan::DirectoryScan(AppContext& context, FileQueue& queue, QWidget* owner)
    : context_(context), queue_(queue), owner_(owner)
{
}

QString DirectoryScan::BrowseForDirectory(const QString& title, QString initialFolder, bool showRecurse)
{
    BrowseDirDialog chooser(context_.cancelRequested, owner_);
    chooser.setRecurseShown(showRecurse);
    chooser.setTitle(title);
    if (initialFolder.isEmpty())
        initialFolder = Paths::systemTempFolder();
    chooser.openFolder(initialFolder);
    context_.cancelRequested = false;
    DialogSeam::exec(chooser);
    QString result;
    if (!context_.cancelRequested) {
        result = chooser.openedFolder();
        if (showRecurse)
            result.prepend(chooser.recurseChecked() ? QLatin1Char('1') : QLatin1Char('0'));
    }
    context_.cancelRequested = false;
    return result;
}

void DirectoryScan::AddDirectory(const QString& directory, quint8 recurse)
{
    if (!QFileInfo(directory).isDir())
        return;
    FileQueue::Admission admission(queue_);
    QSet<QString> walked;
    std::vector<QString> pending{directory};
    while (!pending.empty()) {
        const QString folder = pending.back();
        pending.pop_back();
        const QFileInfo info(folder);
        if (!info.isReadable() || walked.contains(info.canonicalFilePath()))
            continue;
        walked.insert(info.canonicalFilePath());
        // One listing serves both the files and the subfolders.
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        QStringList subfolders;
        for (const QFileInfo& entry : entries) {
            if (entry.isDir()) {
                subfolders.append(entry.filePath());
                continue;
            }
            const QString ending = entry.fileName().right(3).toLower();
            if (ending == QStringLiteral("mp3") || ending == QStringLiteral("wav"))
                queue_.AddFileToQueue(entry.filePath());
        }
        if (recurse != 1)
            continue;
        for (auto it = subfolders.crbegin(); it != subfolders.crend(); ++it)
            pending.push_back(*it);
    }
}

// The folder chosen last, which a cancel does not forget; else the home
// folder, where the user's music is rather than in the temporary folder.
QString DirectoryScan::initialScanFolder()
{
    const QString settings = QStringLiteral("Settings");
    for (const QString& key : {QStringLiteral("LastScanFolder"), QStringLiteral("AddDirValue")}) {
        const QString folder = context_.settings().get(settings, key);
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

void DirectoryScan::addDirectoryCommand()
{
    const QString settings = QStringLiteral("Settings");
    const QString result = BrowseForDirectory(QStringLiteral("Add directory"), initialScanFolder(), true);
    context_.settings().save(settings, QStringLiteral("AddDirValue"), result.mid(1));
    if (result.isEmpty())
        return;
    context_.settings().save(settings, QStringLiteral("LastScanFolder"), result.mid(1));
    AddDirectory(result.mid(1), result.at(0) == QLatin1Char('1') ? 1 : 0);
}
