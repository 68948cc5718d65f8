#pragma once

#include <QObject>

class Dialogs;
class DirectoryScan;
class FileQueue;
class QAction;
class QMenu;
class Opener;
class QueueList;
class SharedFileDialog;
class QWidget;

// The user's commands on the file list: add files, remove, play, delete,
// the pop-up menu and dropped files. While the list is locked for a run,
// nothing here changes it.
class QueueCommands : public QObject {
    Q_OBJECT
public:
    QueueCommands(FileQueue& queue, QueueList& list, SharedFileDialog& dialog, DirectoryScan& scan, Dialogs& dialogs,
        Opener& opener, QWidget* owner);

    void addFiles();
    void removeSelected();
    void playFile();
    void deleteFile();
    void showPopup(const QPoint& globalPos);
    void admitDropped(const QStringList& paths);
    void setLocked(bool locked);
    bool locked() const { return locked_; }

    QMenu* popup() const { return popPopup_; }
    QAction* popPlay() const { return popPlay_; }
    QAction* popRemove() const { return popRemove_; }
    QAction* popDelete() const { return popDelete_; }

signals:
    // The run that locked the list has ended.
    void unlocked();

private:
    QString selectedFile() const;

    FileQueue& queue_;
    QueueList& list_;
    SharedFileDialog& dialog_;
    DirectoryScan& scan_;
    Dialogs& dialogs_;
    Opener& opener_;
    QWidget* owner_;
    bool locked_ = false;
    QMenu* popPopup_;
    QAction* popPlay_;
    QAction* popRemove_;
    QAction* popDelete_;
};
