/*
 * Answers dialogs from a queue filled in advance and records every request in shown_. Only the
 * front answer is taken, and only when its type fits the request. Otherwise the unexpected count
 * grows, a warning is logged, the queue is left as it is, and a cancelling default comes back.
 */
#include "ScriptedDialogs.h"

#include <QDialog>

template <typename T>
std::optional<T> ScriptedDialogs::takeAnswer(const Shown& shown)
{
    shown_.append(shown);
    if (!answers_.isEmpty() && std::holds_alternative<T>(answers_.first()))
        return std::get<T>(answers_.takeFirst());
    ++unexpected_;
    qWarning("Unexpected dialog: %s \"%s\" %s", qPrintable(shown.kind), qPrintable(shown.caption),
        qPrintable(shown.text));
    return std::nullopt;
}

QMessageBox::StandardButton ScriptedDialogs::message(QWidget*, const QString& caption, const QString& text, Icon,
    QMessageBox::StandardButtons buttons)
{
    const auto answer = takeAnswer<QMessageBox::StandardButton>({QStringLiteral("message"), caption, text});
    // With no answer: Cancel if offered, else No, else Ok; e.g. Yes|No gives No.
    return answer.value_or(buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel
                               : buttons.testFlag(QMessageBox::No) ? QMessageBox::No
                                                                    : QMessageBox::Ok);
}

Dialogs::Files ScriptedDialogs::openFiles(QWidget*, const FileRequest& request)
{
    // No answer means no files chosen.
    return takeAnswer<Files>({QStringLiteral("files"), request.title, request.fileName}).value_or(std::nullopt);
}

int ScriptedDialogs::exec(QDialog& dialog)
{
    const auto driver = takeAnswer<Driver>({dialog.objectName(), dialog.windowTitle(), QString()});
    // A driver gets the dialog and returns its result code; without one the dialog is never run
    // and counts as rejected.
    return driver ? (*driver)(dialog) : QDialog::Rejected;
}

void ScriptedDialogs::answerMessage(QMessageBox::StandardButton button)
{
    answers_.append(button);
}

void ScriptedDialogs::answerFiles(const Files& files)
{
    answers_.append(files);
}

void ScriptedDialogs::answerDialog(const Driver& driver)
{
    answers_.append(driver);
}
