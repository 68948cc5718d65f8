#pragma once

#include <QString>

class AppContext;
class FileQueue;
class QWidget;

// Folder choice and folder scans that fill the file list.
class DirectoryScan {
public:
    DirectoryScan(AppContext& context, FileQueue& queue, QWidget* owner);

    // The chosen folder, preceded by "1" or "0" for the recurse box when it
    // is shown; empty when the user cancelled. An empty initial folder
    // starts in the temporary folder.
    QString BrowseForDirectory(const QString& title, QString initialFolder, bool showRecurse);
    // Offers every MP3 and WAV of the folder, then of its subfolders depth
    // first when recurse is 1. Unreadable folders are skipped and no
    // folder is walked twice, so links cannot make it loop.
    void AddDirectory(const QString& directory, quint8 recurse);
    // The "Add directories to list" command.
    void addDirectoryCommand();

private:
    QString initialScanFolder();

    AppContext& context_;
    FileQueue& queue_;
    QWidget* owner_;
};
