#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLineEdit;
class QShowEvent;
class QTreeView;

// "frmBrowseDir": a drive list of mounted volumes above a folder tree, and a
// line for typing or pasting a path that the tree follows. The folder made
// current in the tree is the choice; Cancel and closing by the frame reject
// it.
class BrowseDirDialog : public QDialog {
    Q_OBJECT
public:
    explicit BrowseDirDialog(QWidget* owner);

    void setTitle(const QString& title);
    void setRecurseShown(bool shown);
    // Moves the drive list to the folder's volume, then opens the folder;
    // a folder that does not exist leaves the tree at the volume's root.
    void openFolder(const QString& folder);
    QString openedFolder() const;
    bool recurseChecked() const;
    QCheckBox* recurseBox() const { return chkRecurse_; }
    QLineEdit* pathLine() const { return txtPath_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void chooseDrive(int index);
    void followTypedPath(const QString& text);
    void showCurrentPath();
    void scrollSoon();
    void scrollToOpened();

    QGroupBox* fraFrame_;
    QComboBox* drive1_;
    QTreeView* dir1_;
    QLineEdit* txtPath_;
    QFileSystemModel* folders_;
    QCheckBox* chkRecurse_;
    bool following_ = false;
    // The folder opened last. The folders around it load and sort later and
    // push it out of view, so the tree scrolls to it again once they did,
    // until the user picks another one.
    QString opened_;
};
