/*
 * Wraps one open dialog from Dialogs so that its selection outlasts the command that showed it.
 * showOpen fills the joined file name and the list of full paths together, and leaves both as they
 * were when the user cancels. setFileName replaces both with a single path.
 */
#include "platform/SharedFileDialog.h"

#include "platform/Dialogs.h"
#include "platform/PathHelpers.h"

namespace {
QString joinSelection(const QStringList& files)
{
    if (files.size() == 1)
        return files.first();
    QString folder = PathHelpers::folderOf(files.first());
    if (folder.isEmpty())
        folder = QStringLiteral("/");
    // Only the first file's folder leads, so a name from another folder loses its own folder here;
    // chosenFiles_ keeps the full paths.
    QStringList parts{folder};
    for (const QString& file : files)
        parts.append(PathHelpers::fileNameOf(file));
    return parts.join(QChar(0));
}
}

bool SharedFileDialog::showOpen(QWidget* parent, const QString& filter, bool multiple)
{
    Dialogs::FileRequest request;
    request.initialFolder = initialFolder_;
    // The text before the first NUL is the folder after a multiple selection, and the whole path
    // after a single one.
    request.fileName = fileName_.section(QChar(0), 0, 0);
    request.filter = filter;
    request.multiple = multiple;
    const Dialogs::Files chosen = dialogs_.openFiles(parent, request);
    if (!chosen || chosen->isEmpty())
        return false;
    fileName_ = joinSelection(*chosen);
    chosenFiles_ = *chosen;
    return true;
}

void SharedFileDialog::setFileName(const QString& name)
{
    fileName_ = name;
    chosenFiles_ = QStringList{name};
}

QString SharedFileDialog::folderOfFileName() const
{
    const qsizetype slash = fileName_.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : fileName_.left(slash + 1);
}
