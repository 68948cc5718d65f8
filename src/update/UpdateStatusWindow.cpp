#include "update/UpdateStatusWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

UpdateStatusWindow::UpdateStatusWindow(QWidget* owner)
    : QWidget(owner, Qt::Dialog), lblProgress_(new QLabel(this)), cmdOK_(new QPushButton(QStringLiteral("&OK"), this))
{
    setObjectName(QStringLiteral("frmUpdateStatus"));
    setWindowTitle(QStringLiteral("Downloading update files..."));
    auto* label1 = new QLabel(QStringLiteral("Auto-updating in progress..."), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setAlignment(Qt::AlignCenter);
    lblProgress_->setObjectName(QStringLiteral("lblProgress"));
    lblProgress_->setAlignment(Qt::AlignCenter);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setEnabled(false);
    connect(cmdOK_, &QPushButton::clicked, this, &UpdateStatusWindow::okClicked);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(lblProgress_);
    layout->addWidget(cmdOK_, 0, Qt::AlignHCenter);
    setMinimumWidth(320);
}

void UpdateStatusWindow::SetUpdateStatus(const QString& text)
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
}

void UpdateStatusWindow::closeEvent(QCloseEvent* event)
{
    if (!cmdOK_->isEnabled()) {
        event->ignore();
        return;
    }
    event->accept();
    emit dismissed();
}
