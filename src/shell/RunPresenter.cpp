/*
 * Turns engine callbacks into the main window's view of a run. File-list rows take a step text,
 * progress, icon and outcome, two progress windows are made on first use, and a finished file may
 * open the maker's page. Engine indices count from 1 and are checked against the list before use.
 * runStarted records the encoder and clears the cancelling flag, and cancel sets that flag before
 * calling the hook given to setCancel. runEnded hands the touched rows to the end notice, drops
 * both windows and gives the UI back.
 */
#include "shell/RunPresenter.h"

#include "engine/RunOptions.h"
#include "platform/Dialogs.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "shell/MainWindow.h"
#include "shell/RunStatusWindow.h"
#include "shell/StatusWindow.h"
#include "web/WebPanel.h"

#include <QUrl>

namespace {
QString stepText(ConversionStep step)
{
    switch (step) {
    case ConversionStep::Waiting:
        return QStringLiteral("Waiting");
    case ConversionStep::Decoding:
        return QStringLiteral("Decoding the MP3");
    case ConversionStep::Preparing:
        return QStringLiteral("Preparing");
    case ConversionStep::Encoding:
        return QStringLiteral("Encoding");
    case ConversionStep::Checking:
    case ConversionStep::Committing:
        return QStringLiteral("Checking the VQF");
    // Done gets an empty text, though fileStep never asks for it.
    case ConversionStep::Done:
        break;
    }
    return QString();
}

// A file cancelled once its encoder had its turn shows as not converted.
QueueRow::Status statusOf(const FileOutcome& outcome)
{
    switch (outcome.kind) {
    case FileOutcome::Kind::Converted:
        return QueueRow::Status::Green;
    case FileOutcome::Kind::Skipped:
        return QueueRow::Status::Grey;
    case FileOutcome::Kind::Failed:
        return QueueRow::Status::Red;
    case FileOutcome::Kind::Cancelled:
        break;
    }
    // Reached only for Cancelled: red when the encoder had run, grey otherwise.
    return outcome.reachedEncoder ? QueueRow::Status::Red : QueueRow::Status::Grey;
}

QString outcomeText(FileOutcome::Kind kind)
{
    switch (kind) {
    case FileOutcome::Kind::Converted:
        return QStringLiteral("Converted");
    case FileOutcome::Kind::Skipped:
        return QStringLiteral("Skipped");
    case FileOutcome::Kind::Failed:
        return QStringLiteral("Failed");
    case FileOutcome::Kind::Cancelled:
        break;
    }
    return QStringLiteral("Cancelled");
}
}

RunPresenter::RunPresenter(MainWindow& window) : window_(window), runEndNotice_(window)
{
}

RunPresenter::~RunPresenter() = default;

void RunPresenter::runStarted(const RunOptions& options)
{
    encoder_ = options.encoder;
    cancelling_ = false;
}

void RunPresenter::cancel()
{
    cancelling_ = true;
    if (cancel_)
        cancel_();
}

void RunPresenter::message(const QString& caption, const QString& text, MessageIcon icon)
{
    window_.desktop().dialogs.message(&window_, caption, text, icon);
}

void RunPresenter::fileStep(int index, ConversionStep step)
{
    QueueModel& rows = window_.lvwFiles()->rows();
    // Index 1 is row 0. Out-of-range indices are ignored, and so is Done, which leaves the row's
    // last state in place.
    if (index >= 1 && index <= rows.rowCount() && step != ConversionStep::Done)
        rows.setState(index - 1, stepText(step));
}

void RunPresenter::fileFinished(int index, const FileOutcome& outcome)
{
    QueueModel& rows = window_.lvwFiles()->rows();
    if (index < 1 || index > rows.rowCount())
        return;
    rows.setProgress(index - 1, -1);
    // A missing source keeps its icon and is not counted for the end notice.
    if (outcome.sourceMissing) {
        rows.setState(index - 1, QStringLiteral("Not found"));
    } else {
        rows.setStatus(index - 1, statusOf(outcome));
        rows.setState(index - 1, outcomeText(outcome.kind));
        runEndNotice_.rowSet(rows.row(index - 1).path);
    }
    // The page follows only a file the encoder worked on that did not end cancelled. cancelling_
    // also stops it for files that finish with another outcome after the user cancelled.
    if (outcome.reachedEncoder && outcome.kind != FileOutcome::Kind::Cancelled && !cancelling_)
        showMakersPage(index);
    // A finished row shows before the next file starts.
    window_.repaint();
}

void RunPresenter::showMakersPage(int index)
{
    // The path is percent-encoded so it travels as one query value; the encoder goes as its enum's
    // number.
    window_.webPanel()->navigateTo(QStringLiteral("/tolvane/convertsuccessful.php3?file=")
        + QString::fromLatin1(QUrl::toPercentEncoding(window_.lvwFiles()->rows().row(index - 1).path))
        + QStringLiteral("&enc=") + QString::number(int(encoder_)));
}

void RunPresenter::showStatus(const FileStatus& status)
{
    // Kept until statusOver, so later calls refresh the same window. Its Cancel goes through
    // cancel(), so cancelling_ is set before the hook runs.
    if (!statusWindow_)
        statusWindow_ = std::make_unique<StatusWindow>([this] { cancel(); }, &window_);
    statusWindow_->show(status);
}

void RunPresenter::statusOver()
{
    runStatusWindow_.reset();
    statusWindow_.reset();
}

void RunPresenter::showRunProgress(const RunProgress& progress)
{
    if (!runStatusWindow_)
        runStatusWindow_ = std::make_unique<RunStatusWindow>([this] { cancel(); }, &window_);
    runStatusWindow_->show(progress);
}

void RunPresenter::fileProgress(int index, int percent)
{
    QueueModel& rows = window_.lvwFiles()->rows();
    // Out-of-range indices are dropped.
    if (index >= 1 && index <= rows.rowCount())
        rows.setProgress(index - 1, percent);
}

void RunPresenter::runEnded()
{
    // Before the message window takes the focus.
    runEndNotice_.runEnded(window_.lvwFiles()->rows());
    // A progress window left behind the message window would offer a
    // Cancel for a run that is over.
    statusOver();
    // Cleared so a later run's files can show the page again; runStarted clears it too.
    cancelling_ = false;
    window_.restoreUi();
}
