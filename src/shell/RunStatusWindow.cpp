/*
 * A non-modal progress window for a run of several files. show() resizes the per-file lines to
 * match the progress it is given, fills the overall bar and the time-left text, then shows the
 * dialog. Cancel, the frame's close and Esc only call the cancel callback, so the window stays
 * until its owner removes it.
 */
#include "shell/RunStatusWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

RunStatusWindow::RunStatusWindow(std::function<void()> onCancel, QWidget* owner)
    : QDialog(owner), cancel_(std::move(onCancel)), files_(new QVBoxLayout), overall_(new QProgressBar(this)),
      timeLeft_(new QLabel(this))
{
    setObjectName(QStringLiteral("frmRunStatus"));
    setWindowTitle(QStringLiteral("Encoding..."));
    setModal(false);
    overall_->setObjectName(QStringLiteral("pgbRun"));
    overall_->setRange(0, 100);
    timeLeft_->setObjectName(QStringLiteral("lblTimeLeft"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { cancel_(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(files_);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("All files:"), this));
    layout->addWidget(overall_);
    layout->addWidget(timeLeft_);
    layout->addLayout(buttons);
    setMinimumWidth(460);
}

void RunStatusWindow::setLineCount(int count)
{
    // Lines are added and removed at the end, so existing lines keep their place; deleting a
    // widget also takes it out of the layout.
    while (lines_.size() < count) {
        Line line{new QLabel(this), new QProgressBar(this)};
        // Plain text, so a file name is never read as markup.
        line.name->setTextFormat(Qt::PlainText);
        line.bar->setRange(0, 100);
        files_->addWidget(line.name);
        files_->addWidget(line.bar);
        lines_.append(line);
    }
    while (lines_.size() > count) {
        const Line line = lines_.takeLast();
        delete line.name;
        delete line.bar;
    }
}

void RunStatusWindow::show(const RunProgress& progress)
{
    setLineCount(int(progress.files.size()));
    for (int i = 0; i < progress.files.size(); ++i) {
        lines_[i].name->setText(progress.files[i].name);
        lines_[i].bar->setValue(progress.files[i].percent);
    }
    overall_->setValue(progress.percent);
    // A negative count clears the text. For example 75 gives "About 1 min 15 s left" and 42 gives
    // "About 42 s left".
    if (progress.secondsLeft < 0)
        timeLeft_->clear();
    else if (progress.secondsLeft < 60)
        timeLeft_->setText(QStringLiteral("About %1 s left").arg(progress.secondsLeft));
    else
        timeLeft_->setText(QStringLiteral("About %1 min %2 s left").arg(progress.secondsLeft / 60).arg(progress.secondsLeft % 60));
    QDialog::show();
}

QString RunStatusWindow::timeLeftText() const
{
    return timeLeft_->text();
}

int RunStatusWindow::overallPercent() const
{
    return overall_->value();
}

// Closing by the frame or Esc asks for a cancel, like the button; the
// window stays until the run ends.
void RunStatusWindow::closeEvent(QCloseEvent* event)
{
    cancel_();
    event->ignore();
}

void RunStatusWindow::reject()
{
    // Esc lands here; the dialog is not closed as QDialog::reject would close it.
    cancel_();
}
