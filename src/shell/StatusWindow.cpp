/*
 * A non-modal window for one file's decoding or encoding. show() copies a FileStatus into the
 * title, the two labels and the bar, then paints at once. Its Cancel, the frame's close and Esc
 * only call the cancel callback.
 */
#include "shell/StatusWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

StatusWindow::StatusWindow(std::function<void()> onCancel, QWidget* owner)
    : QDialog(owner), lblStatus(new QLabel(this)), lblStatusText(new QLabel(this)),
      pgbProgress(new QProgressBar(this)), cancel_(std::move(onCancel))
{
    setObjectName(QStringLiteral("frmStatus"));
    setModal(false);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatusText->setObjectName(QStringLiteral("lblStatusText"));
    pgbProgress->setObjectName(QStringLiteral("pgbProgress"));
    // Plain text, so status texts with markup characters show as they are.
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatusText->setTextFormat(Qt::PlainText);
    lblStatus->setMinimumWidth(420);

    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { cancel_(); });

    auto* indented = new QHBoxLayout;
    indented->addSpacing(20);
    indented->addWidget(lblStatusText);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblStatus);
    layout->addLayout(indented);
    layout->addWidget(pgbProgress);
    layout->addLayout(buttons);
}

void StatusWindow::show(const FileStatus& status)
{
    setWindowTitle(status.title);
    lblStatus->setText(status.status);
    lblStatusText->setText(status.detail);
    pgbProgress->setVisible(status.barVisible);
    // The range comes before the value, so the value is held against the new maximum.
    pgbProgress->setRange(0, status.maximum);
    pgbProgress->setValue(status.value);
    QDialog::show();
    // Painted now rather than at the next pass of the event loop.
    repaint();
}

// Closing by the frame or Esc asks for a cancel, like the button; the window
// stays until the engine closes it.
void StatusWindow::closeEvent(QCloseEvent* event)
{
    cancel_();
    event->ignore();
}

void StatusWindow::reject()
{
    // Esc lands here; the dialog stays open.
    cancel_();
}
