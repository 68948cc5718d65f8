#include "shell/RunPresenter.h"

#include "platform/DialogSeam.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "shell/MainWindow.h"
#include "shell/RunStatusWindow.h"
#include "shell/StatusWindow.h"
#include "web/WebPanel.h"

RunPresenter::RunPresenter(MainWindow& window) : window_(window), runEndNotice_(window)
{
}

RunPresenter::~RunPresenter() = default;

void RunPresenter::message(const QString& caption, const QString& text, MessageIcon icon)
{
    DialogSeam::message(&window_, caption, text, icon);
}

void RunPresenter::setRowStatus(int index, QueueRow::Status status)
{
    QueueModel& rows = window_.lvwFiles()->rows();
    if (index >= 1 && index <= rows.rowCount()) {
        rows.setStatus(index - 1, status);
        runEndNotice_.rowSet(rows.row(index - 1).path);
    }
}

void RunPresenter::showStatus(const FileStatus& status)
{
    if (!statusWindow_)
        statusWindow_ = std::make_unique<StatusWindow>(cancel_, &window_);
    statusWindow_->show(status);
}

void RunPresenter::unloadStatusWindow()
{
    runStatusWindow_.reset();
    statusWindow_.reset();
}

void RunPresenter::showRunProgress(const RunProgress& progress)
{
    if (!runStatusWindow_)
        runStatusWindow_ = std::make_unique<RunStatusWindow>(cancel_, &window_);
    runStatusWindow_->show(progress);
}

void RunPresenter::setRowProgress(int index, int percent)
{
    QueueModel& rows = window_.lvwFiles()->rows();
    if (index >= 1 && index <= rows.rowCount())
        rows.setProgress(index - 1, percent);
}

void RunPresenter::RestoreUI()
{
    // Before the message window takes the focus.
    runEndNotice_.runEnded(window_.lvwFiles()->rows());
    // A progress window left behind the message window would offer a
    // Cancel for a run that is over.
    unloadStatusWindow();
    window_.RestoreUI();
}

void RunPresenter::NavigateTo(const QString& page)
{
    window_.webPanel()->NavigateTo(page);
}

void RunPresenter::repaintNow()
{
    window_.repaint();
}
