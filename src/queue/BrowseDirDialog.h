#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QTreeView;

// "frmBrowseDir": a drive list of mounted volumes above a folder tree. The
// folder made current in the tree is the choice. Cancel and closing by the
// frame raise the shared cancel flag.
class BrowseDirDialog : public QDialog {
    Q_OBJECT
public:
    BrowseDirDialog(bool& cancelRequested, QWidget* owner);

    void setTitle(const QString& title);
    void setRecurseShown(bool shown);
    // Moves the drive list to the folder's volume, then opens the folder;
    // a folder that does not exist leaves the tree at the volume's root.
    void openFolder(const QString& folder);
    QString openedFolder() const;
    bool recurseChecked() const;
    QCheckBox* recurseBox() const { return chkRecurse_; }

public slots:
    void reject() override;

private:
    void chooseDrive(int index);

    bool& cancelRequested_;
    QGroupBox* fraFrame_;
    QComboBox* drive1_;
    QTreeView* dir1_;
    QFileSystemModel* folders_;
    QCheckBox* chkRecurse_;
};
