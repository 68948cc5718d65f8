#pragma once

#include <QString>

class AppContext;
class Dialogs;
class FileQueue;
class QWidget;

// Folder choice and folder scans that fill the file list.
class DirectoryScan {
public:
    DirectoryScan(AppContext& context, FileQueue& queue, Dialogs& dialogs, QWidget* owner);

    // The chosen folder, preceded by "1" or "0" for the recurse box when it
    // is shown; empty when the user cancelled. An empty initial folder
    // starts in the temporary folder.
    QString browseForDirectory(const QString& title, QString initialFolder, bool showRecurse);
    // Offers every MP3 and WAV of the folder, and of its subfolders when
    // recurse is 1, as one admission.
    void addDirectory(const QString& directory, quint8 recurse);
    // The "Add directories to list" command.
    void addDirectoryCommand();

private:
    QString initialScanFolder();

    AppContext& context_;
    FileQueue& queue_;
    Dialogs& dialogs_;
    QWidget* owner_;
};
