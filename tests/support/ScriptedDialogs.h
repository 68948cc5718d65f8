#pragma once

#include "platform/Dialogs.h"

#include <QList>

#include <functional>
#include <variant>

// Dialogs answered by the test: the answers are queued in advance, and a
// dialog that finds no fitting answer counts as unexpected and is cancelled.
class ScriptedDialogs final : public Dialogs {
public:
    struct Shown {
        QString kind; // "message", "files" or the dialog's object name
        QString caption;
        QString text;
    };

    using Driver = std::function<int(QDialog&)>;

    QMessageBox::StandardButton message(QWidget* parent, const QString& caption, const QString& text, Icon icon,
        QMessageBox::StandardButtons buttons) override;
    Files openFiles(QWidget* parent, const FileRequest& request) override;
    int exec(QDialog& dialog) override;

    void answerMessage(QMessageBox::StandardButton button);
    void answerFiles(const Files& files);
    void answerDialog(const Driver& driver);
    const QList<Shown>& shown() const { return shown_; }
    int unexpectedCount() const { return unexpected_; }

private:
    using Answer = std::variant<QMessageBox::StandardButton, Files, Driver>;
    template <typename T>
    std::optional<T> takeAnswer(const Shown& shown);

    QList<Answer> answers_;
    QList<Shown> shown_;
    int unexpected_ = 0;
};
