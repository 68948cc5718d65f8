/*
 * Builds the update status dialog: a fixed heading, a progress label that setUpdateStatus writes
 * and status reads, and OK and Cancel buttons that pass their clicks on as signals. OK starts
 * disabled, and enableOk swaps which of the two buttons is enabled. closeEvent takes OK's state as
 * the sign that the update has ended.
 */
#include "update/UpdateStatusWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The owner is the parent widget, but Qt::Dialog gives the window its own frame.
UpdateStatusWindow::UpdateStatusWindow(QWidget* owner)
    : QWidget(owner, Qt::Dialog)
    , lblProgress_(new QLabel(this))
    , cmdOK_(new QPushButton(QStringLiteral("&OK"), this))
    , cmdCancel_(new QPushButton(QStringLiteral("&Cancel"), this))
{
    setObjectName(QStringLiteral("frmUpdateStatus"));
    setWindowTitle(QStringLiteral("Downloading update files..."));
    auto* label1 = new QLabel(QStringLiteral("Auto-updating in progress..."), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setAlignment(Qt::AlignCenter);
    lblProgress_->setObjectName(QStringLiteral("lblProgress"));
    lblProgress_->setAlignment(Qt::AlignCenter);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    // Stays off until enableOk; closeEvent relies on this.
    cmdOK_->setEnabled(false);
    connect(cmdOK_, &QPushButton::clicked, this, &UpdateStatusWindow::okClicked);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    connect(cmdCancel_, &QPushButton::clicked, this, &UpdateStatusWindow::cancelClicked);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(lblProgress_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    buttons->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(320);
}

void UpdateStatusWindow::setUpdateStatus(const QString& text)
{
    lblProgress_->setText(text);
}

QString UpdateStatusWindow::status() const
{
    return lblProgress_->text();
}

void UpdateStatusWindow::enableOk()
{
    cmdOK_->setEnabled(true);
    cmdCancel_->setEnabled(false);
}

void UpdateStatusWindow::closeEvent(QCloseEvent* event)
{
    // While OK is off, the close is ignored and dismissed is not emitted.
    if (!cmdOK_->isEnabled()) {
        event->ignore();
        return;
    }
    event->accept();
    emit dismissed();
}
