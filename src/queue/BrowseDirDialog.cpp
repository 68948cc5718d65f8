/*
 * Builds a folder chooser from a combo of mounted volumes, a QFileSystemModel shown as a
 * one-column tree, and a path line, and keeps the three in step. Choosing a volume roots the tree
 * there. A typed folder path opens that folder in the tree, and moving the tree's current folder
 * writes it back to the line. The model loads and sorts folders asynchronously, so the folder
 * opened last is kept in opened_. It is scrolled to again after each load or layout change,
 * through a zero-delay timer, until the user makes another folder current.
 */
#include "queue/BrowseDirDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

BrowseDirDialog::BrowseDirDialog(QWidget* owner)
    : QDialog(owner), fraFrame_(new QGroupBox(this)),
      drive1_(new QComboBox(fraFrame_)), dir1_(new QTreeView(fraFrame_)), txtPath_(new QLineEdit(fraFrame_)),
      folders_(new QFileSystemModel(this)),
      chkRecurse_(new QCheckBox(QStringLiteral("Recurse subdirectories"), this))
{
    setObjectName(QStringLiteral("frmBrowseDir"));
    fraFrame_->setObjectName(QStringLiteral("fraFrame"));
    drive1_->setObjectName(QStringLiteral("Drive1"));
    dir1_->setObjectName(QStringLiteral("Dir1"));
    chkRecurse_->setObjectName(QStringLiteral("chkRecurse"));
    txtPath_->setObjectName(QStringLiteral("txtPath"));
    txtPath_->setClearButtonEnabled(true);
    chkRecurse_->setChecked(true);

    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady())
            drive1_->addItem(volume.rootPath());
    }
    // Only folders are shown, without "." and "..", and the loop below hides every column but the
    // name.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    dir1_->setModel(folders_);
    dir1_->setHeaderHidden(true);
    for (int column = 1; column < folders_->columnCount(); ++column)
        dir1_->hideColumn(column);
    connect(drive1_, &QComboBox::activated, this, &BrowseDirDialog::chooseDrive);
    connect(txtPath_, &QLineEdit::textEdited, this, &BrowseDirDialog::followTypedPath);
    connect(dir1_->selectionModel(), &QItemSelectionModel::currentChanged, this, &BrowseDirDialog::showCurrentPath);
    // Both signals mean rows have arrived or moved, which can push the opened folder out of view.
    connect(folders_, &QFileSystemModel::directoryLoaded, this, &BrowseDirDialog::scrollSoon);
    connect(folders_, &QAbstractItemModel::layoutChanged, this, &BrowseDirDialog::scrollSoon);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &BrowseDirDialog::reject);

    auto* frameLayout = new QVBoxLayout(fraFrame_);
    frameLayout->addWidget(drive1_);
    frameLayout->addWidget(dir1_);
    frameLayout->addWidget(txtPath_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkRecurse_);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraFrame_);
    layout->addLayout(buttons);
    resize(420, 460);
    // With no volumes the tree gets no root, and openedFolder falls back to the combo's empty
    // text.
    if (drive1_->count() > 0)
        chooseDrive(0);
}

void BrowseDirDialog::setTitle(const QString& title)
{
    // Example: "Add directory" gives the window title "Add directory..." and the frame "Add
    // directory:".
    setWindowTitle(title + QStringLiteral("..."));
    fraFrame_->setTitle(title + QStringLiteral(":"));
}

void BrowseDirDialog::setRecurseShown(bool shown)
{
    chkRecurse_->setVisible(shown);
}

void BrowseDirDialog::chooseDrive(int index)
{
    const QString root = drive1_->itemText(index);
    // A root that is no longer a folder is ignored, and the combo and tree stay as they were.
    if (!QFileInfo(root).isDir())
        return;
    drive1_->setCurrentIndex(index);
    // setRootPath starts loading the volume in the background and returns the index to show as the
    // tree's root.
    dir1_->setRootIndex(folders_->setRootPath(root));
    dir1_->setCurrentIndex(folders_->index(root));
}

void BrowseDirDialog::openFolder(const QString& folder)
{
    // When findText gives -1, because the folder's volume is not listed, the drive stays as it is.
    const int drive = drive1_->findText(QStorageInfo(folder).rootPath());
    if (drive >= 0)
        chooseDrive(drive);
    const QFileInfo info(folder);
    if (!info.isDir())
        return;
    const QModelIndex index = folders_->index(info.absoluteFilePath());
    if (!index.isValid())
        return;
    // Set before the tree moves, so that showCurrentPath, which that move calls at once, finds it
    // equal to the current folder and keeps it.
    opened_ = info.absoluteFilePath();
    dir1_->setCurrentIndex(index);
    scrollSoon();
}

void BrowseDirDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    scrollSoon();
}

// Once the view has laid out what just arrived.
void BrowseDirDialog::scrollSoon()
{
    // Queued with zero delay so the view has laid out the new rows before it scrolls; nothing is
    // scheduled once opened_ is cleared.
    if (!opened_.isEmpty())
        QTimer::singleShot(0, this, &BrowseDirDialog::scrollToOpened);
}

void BrowseDirDialog::scrollToOpened()
{
    const QModelIndex index = opened_.isEmpty() ? QModelIndex() : folders_->index(opened_);
    if (index.isValid())
        dir1_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// A path typed or pasted moves the tree as soon as it names a folder; "~"
// stands for the home folder as in a shell.
void BrowseDirDialog::followTypedPath(const QString& text)
{
    QString path = text.trimmed();
    // Example: "~/Music" becomes the home path followed by "/Music".
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (!QDir::isAbsolutePath(path) || !QFileInfo(path).isDir())
        return;
    // Held only while openFolder runs, so the current-changed handler leaves the line alone;
    // otherwise a typed "/home/" would be rewritten as "/home" while the user types.
    following_ = true;
    openFolder(QDir::cleanPath(path));
    following_ = false;
}

// The line shows the tree's folder, except while the tree follows the line.
void BrowseDirDialog::showCurrentPath()
{
    // A current folder other than the opened one means the user picked another, so the tree stops
    // scrolling back.
    if (opened_ != openedFolder())
        opened_.clear();
    if (!following_)
        txtPath_->setText(openedFolder());
}

QString BrowseDirDialog::openedFolder() const
{
    const QModelIndex current = dir1_->currentIndex();
    return current.isValid() ? folders_->filePath(current) : drive1_->currentText();
}

bool BrowseDirDialog::recurseChecked() const
{
    return chkRecurse_->isChecked();
}
