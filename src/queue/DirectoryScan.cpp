/*
 * Lets the user pick a folder through BrowseDirDialog and feeds that folder's files to FileQueue.
 * addDirectoryCommand starts in the folder remembered from earlier scans and stores the answer. It
 * then calls addDirectory, which walks the folder inside a single queue admission.
 */
#include "queue/DirectoryScan.h"

#include "core/AppContext.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "queue/BrowseDirDialog.h"
#include "queue/FileQueue.h"
#include "queue/FolderWalk.h"

#include <QDir>
#include <QFileInfo>

DirectoryScan::DirectoryScan(AppContext& context, FileQueue& queue, Dialogs& dialogs, QWidget* owner)
    : context_(context), queue_(queue), dialogs_(dialogs), owner_(owner)
{
}

QString DirectoryScan::browseForDirectory(const QString& title, QString initialFolder, bool showRecurse)
{
    BrowseDirDialog chooser(owner_);
    chooser.setRecurseShown(showRecurse);
    chooser.setTitle(title);
    if (initialFolder.isEmpty())
        initialFolder = Paths::systemTempFolder();
    chooser.openFolder(initialFolder);
    QString result;
    if (dialogs_.exec(chooser) == QDialog::Accepted) {
        result = chooser.openedFolder();
        // Example: an accepted "/home/u/Music" with the box ticked returns "1/home/u/Music"; a
        // cancel returns empty text either way.
        if (showRecurse)
            result.prepend(chooser.recurseChecked() ? QLatin1Char('1') : QLatin1Char('0'));
    }
    return result;
}

void DirectoryScan::addDirectory(const QString& directory, quint8 recurse)
{
    if (!QFileInfo(directory).isDir())
        return;
    // One admission covers the whole walk, so the status line is told once and the over-limit
    // dialog shows at most once.
    FileQueue::Admission admission(queue_);
    // Only 1 recurses; any other value scans the folder alone.
    FolderWalk::walk(directory, recurse == 1, [this](const QString& path) { queue_.addFileToQueue(path); });
}

// The folder chosen last, which a cancel does not forget; else the home
// folder, where the user's music is rather than in the temporary folder.
QString DirectoryScan::initialScanFolder()
{
    const UserSettings& settings = context_.settings();
    for (const QString& folder :
        {settings.value<Setting::LastScanFolder>(), settings.value<Setting::AddDirectoryAnswer>()}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

void DirectoryScan::addDirectoryCommand()
{
    const QString result = browseForDirectory(QStringLiteral("Add directory"), initialScanFolder(), true);
    // Stored even on a cancel, when the empty result leaves it empty; mid(1) strips the recurse
    // digit.
    context_.settings().set<Setting::AddDirectoryAnswer>(result.mid(1));
    if (result.isEmpty())
        return;
    context_.settings().set<Setting::LastScanFolder>(result.mid(1));
    addDirectory(result.mid(1), result.at(0) == QLatin1Char('1') ? 1 : 0);
}
