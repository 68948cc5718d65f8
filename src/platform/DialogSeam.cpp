/*
 * A static, process-wide dialog gateway with a scripted mode for tests. Outside scripted mode,
 * message, openFiles and exec show the real Qt message box, file dialog or modal project dialog.
 * beginScript turns scripting on and clears the queue, log and unexpected count. Tests then queue
 * answers with answerMessage, answerFiles and answerDialog, in the order the dialogs will come.
 * Each call goes through takeAnswer, which logs what was shown and pops the front answer only when
 * its kind fits. Otherwise the call counts as unexpected and falls back to a cancelling result.
 */
#include "platform/DialogSeam.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>

bool DialogSeam::scripted_ = false;
QList<DialogSeam::Answer> DialogSeam::answers_;
QList<DialogSeam::Shown> DialogSeam::shown_;
int DialogSeam::unexpected_ = 0;

namespace {
QMessageBox::Icon toQtIcon(DialogSeam::Icon icon)
{
    switch (icon) {
    case DialogSeam::Icon::Information:
        return QMessageBox::Information;
    case DialogSeam::Icon::Warning:
        return QMessageBox::Warning;
    case DialogSeam::Icon::Critical:
        return QMessageBox::Critical;
    case DialogSeam::Icon::Question:
        return QMessageBox::Question;
    case DialogSeam::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// "MP3 & WAV files|*.mp3;*.wav" becomes "MP3 & WAV files (*.mp3 *.wav)".
QString toQtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    if (parts.size() < 2)
        return filter;
    return parts[0] + QStringLiteral(" (") + QString(parts[1]).replace(QLatin1Char(';'), QLatin1Char(' '))
        + QLatin1Char(')');
}
}

template <typename T>
std::optional<T> DialogSeam::takeAnswer(const Shown& shown)
{
    // Logged before matching, so shown() lists every dialog in order, unexpected ones included.
    shown_.append(shown);
    // Only the front answer is checked and a mismatch leaves it queued: with [Ok, files] queued,
    // an openFiles call first counts as unexpected and returns nothing, and Ok still waits for the
    // next message.
    if (!answers_.isEmpty() && std::holds_alternative<T>(answers_.first()))
        return std::get<T>(answers_.takeFirst());
    ++unexpected_;
    qWarning("Unexpected dialog: %s \"%s\" %s", qPrintable(shown.kind), qPrintable(shown.caption),
        qPrintable(shown.text));
    return std::nullopt;
}

QMessageBox::StandardButton DialogSeam::message(QWidget* parent, const QString& caption, const QString& text,
    Icon icon, QMessageBox::StandardButtons buttons)
{
    if (scripted_) {
        const auto answer = takeAnswer<QMessageBox::StandardButton>({QStringLiteral("message"), caption, text});
        // Unanswered, it picks Cancel if offered, else No, else Ok: Yes|No gives No. Ok is
        // returned even when it is not among the buttons, as with Yes alone.
        return answer.value_or(buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel
                                   : buttons.testFlag(QMessageBox::No) ? QMessageBox::No
                                                                        : QMessageBox::Ok);
    }
    return static_cast<QMessageBox::StandardButton>(messageBox(parent, caption, text, icon, buttons)->exec());
}

std::unique_ptr<QMessageBox> DialogSeam::messageBox(QWidget* parent, const QString& caption, const QString& text,
    Icon icon, QMessageBox::StandardButtons buttons)
{
    return std::make_unique<QMessageBox>(toQtIcon(icon), caption, text, buttons, parent);
}

DialogSeam::Files DialogSeam::openFiles(QWidget* parent, const FileRequest& request)
{
    if (scripted_)
        return takeAnswer<Files>({QStringLiteral("files"), request.title, request.fileName}).value_or(std::nullopt);
    QFileDialog dialog(parent, request.title, request.initialFolder, toQtFilter(request.filter));
    dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!request.fileName.isEmpty()) {
        // A preset name with a folder opens the dialog in that folder.
        const QFileInfo preset(request.fileName);
        if (preset.isAbsolute() && preset.dir().exists())
            dialog.setDirectory(preset.dir());
        dialog.selectFile(preset.fileName());
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFiles();
}

int DialogSeam::exec(QDialog& dialog)
{
    if (scripted_) {
        // The driver receives the dialog and returns the result code itself, so the dialog is
        // never executed for real; with no fitting driver it is rejected unshown.
        const auto driver = takeAnswer<Driver>({dialog.objectName(), dialog.windowTitle(), QString()});
        return driver ? (*driver)(dialog) : QDialog::Rejected;
    }
    return dialog.exec();
}

void DialogSeam::beginScript()
{
    scripted_ = true;
    answers_.clear();
    shown_.clear();
    unexpected_ = 0;
}

void DialogSeam::endScript()
{
    scripted_ = false;
    // shown_ and unexpected_ survive endScript so a test can inspect them afterwards; leftover
    // answers do not.
    answers_.clear();
}

void DialogSeam::answerMessage(QMessageBox::StandardButton button)
{
    answers_.append(button);
}

void DialogSeam::answerFiles(const Files& files)
{
    answers_.append(files);
}

void DialogSeam::answerDialog(const Driver& driver)
{
    answers_.append(driver);
}

const QList<DialogSeam::Shown>& DialogSeam::shown()
{
    return shown_;
}

int DialogSeam::unexpectedCount()
{
    return unexpected_;
}
