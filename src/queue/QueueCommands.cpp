/*
 * Carries out the list commands, each through FileQueue or QueueList. The constructor wires the
 * pop-up menu's three actions to play, remove and delete. Files chosen or dropped together go
 * through one FileQueue::Admission, and locked_ keeps the commands that change the list from
 * acting during a run.
 */
#include "queue/QueueCommands.h"

#include "core/Product.h"
#include "platform/Dialogs.h"
#include "platform/Opener.h"
#include "platform/SharedFileDialog.h"
#include "queue/DirectoryScan.h"
#include "queue/FileQueue.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"

#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

// The menu is parented to owner and holds the actions it creates, so all of them go when owner is
// destroyed.
QueueCommands::QueueCommands(FileQueue& queue, QueueList& list, SharedFileDialog& dialog, DirectoryScan& scan,
    Dialogs& dialogs, Opener& opener, QWidget* owner)
    : queue_(queue), list_(list), dialog_(dialog), scan_(scan), dialogs_(dialogs), opener_(opener), owner_(owner),
      popPopup_(new QMenu(QStringLiteral("Popup"), owner)),
      popPlay_(popPopup_->addAction(QStringLiteral("Play file"))),
      popRemove_(popPopup_->addAction(QStringLiteral("Remove from list"))),
      popDelete_(popPopup_->addAction(QStringLiteral("Delete file")))
{
    popPopup_->setObjectName(QStringLiteral("popPopup"));
    popPlay_->setObjectName(QStringLiteral("popPlay"));
    popRemove_->setObjectName(QStringLiteral("popRemove"));
    popDelete_->setObjectName(QStringLiteral("popDelete"));
    connect(popPlay_, &QAction::triggered, this, &QueueCommands::playFile);
    connect(popRemove_, &QAction::triggered, this, &QueueCommands::removeSelected);
    connect(popDelete_, &QAction::triggered, this, &QueueCommands::deleteFile);
}

void QueueCommands::addFiles()
{
    if (!dialog_.showOpen(owner_, QStringLiteral("MP3 & WAV files|*.mp3;*.wav"), true))
        return;
    // Opened before the loop so that every chosen file is one admission; names that are blank
    // after trimming are skipped.
    FileQueue::Admission admission(queue_);
    for (const QString& file : dialog_.chosenFiles()) {
        if (!file.trimmed().isEmpty())
            queue_.addFileToQueue(file);
    }
}

void QueueCommands::removeSelected()
{
    if (locked_)
        return;
    queue_.removeRows(list_.selectedPositions());
}

QString QueueCommands::selectedFile() const
{
    // selectedRow gives -1 when the focused row is not selected, and then there is no file to play
    // or delete.
    const int row = list_.selectedRow();
    return row < 0 ? QString() : list_.rows().row(row).path;
}

void QueueCommands::playFile()
{
    const QString file = selectedFile();
    if (!file.isEmpty())
        opener_.open(QUrl::fromLocalFile(file));
}

void QueueCommands::deleteFile()
{
    const QString file = selectedFile();
    if (locked_ || file.isEmpty())
        return;
    const auto answer = dialogs_.message(owner_, QStringLiteral("Confirm deletion.."),
        QStringLiteral("Are you sure you want to physically delete '") + file
            + QStringLiteral("'??  You will not be able to recover this file after it is deleted.."),
        Dialogs::Icon::None, QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The selected rows leave the list before the file is removed from disk; a failed deletion is
    // reported but leaves the list as it is.
    removeSelected();
    QFile doomed(file);
    if (!doomed.remove()) {
        dialogs_.message(owner_, Product::kName,
            QStringLiteral("The file '") + file + QStringLiteral("' could not be deleted:  ") + doomed.errorString(),
            Dialogs::Icon::Warning);
    }
}

void QueueCommands::showPopup(const QPoint& globalPos)
{
    popPopup_->popup(globalPos);
}

void QueueCommands::admitDropped(const QStringList& paths)
{
    if (locked_)
        return;
    FileQueue::Admission admission(queue_);
    for (const QString& path : paths) {
        // Folders go to the directory scan while the admission is open; anything else is offered
        // as a single file.
        if (QFileInfo(path).isDir())
            scan_.addDirectory(path, 1);
        else
            queue_.addFileToQueue(path);
    }
}

void QueueCommands::setLocked(bool locked)
{
    locked_ = locked;
    // playFile does not check locked_ itself; disabling its menu entry is what keeps it from the
    // pop-up during a run.
    for (QAction* item : {popPlay_, popRemove_, popDelete_})
        item->setEnabled(!locked);
    // Emitted on every call with false, even when the list was not locked before.
    if (!locked)
        emit unlocked();
}
