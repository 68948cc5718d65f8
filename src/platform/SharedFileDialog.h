#pragma once

#include <QString>
#include <QStringList>

class Dialogs;
class QWidget;

// The main window's one open-file dialog. It keeps the file name of its last
// use between the commands that share it, as the add-files command and the
// encoder browse rely on; shutdown stores the folder of that name.
class SharedFileDialog {
public:
    explicit SharedFileDialog(Dialogs& dialogs) : dialogs_(dialogs) {}

    // After a multiple selection: the folder, then each name, separated by
    // NUL characters. After a single selection: the full path.
    QString fileName() const { return fileName_; }
    void setFileName(const QString& name);
    // The full paths of the last selection, as the dialog returned them: a
    // selection may span folders (recent files, search), which the joined
    // file name cannot tell.
    QStringList chosenFiles() const { return chosenFiles_; }
    void setInitialFolder(const QString& folder) { initialFolder_ = folder; }

    // Shows the dialog; false when the user cancelled. The file name stays as
    // it was after a cancel.
    bool showOpen(QWidget* parent, const QString& filter, bool multiple);

    // The file name up to and including its last "/"; empty without a name.
    QString folderOfFileName() const;

private:
    Dialogs& dialogs_;
    QString fileName_;
    QStringList chosenFiles_;
    QString initialFolder_;
};
