#pragma once

#include "platform/MessageIcon.h"

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QDialog;
class QWidget;

// Every modal message box, file dialog and project dialog is shown through
// here. Tests switch to scripted mode and queue the answers in advance; a
// dialog that finds no fitting answer counts as unexpected and is cancelled.
class DialogSeam {
public:
    using Icon = MessageIcon;

    struct FileRequest {
        QString title;
        QString initialFolder;
        QString fileName;
        QString filter; // "Description|*.a;*.b"
        bool multiple = false;
    };

    struct Shown {
        QString kind; // "message", "files" or the dialog's object name
        QString caption;
        QString text;
    };

    using Driver = std::function<int(QDialog&)>;
    using Files = std::optional<QStringList>;

    static QMessageBox::StandardButton message(QWidget* parent, const QString& caption, const QString& text,
        Icon icon, QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    // The box `message` shows outside scripted mode.
    static std::unique_ptr<QMessageBox> messageBox(QWidget* parent, const QString& caption, const QString& text,
        Icon icon, QMessageBox::StandardButtons buttons);
    // The chosen files, or nothing when the user cancelled.
    static Files openFiles(QWidget* parent, const FileRequest& request);
    // Runs a project dialog modally and returns its result code.
    static int exec(QDialog& dialog);

    // Scripting, for tests.
    static void beginScript();
    static void endScript();
    static void answerMessage(QMessageBox::StandardButton button);
    static void answerFiles(const Files& files);
    static void answerDialog(const Driver& driver);
    static const QList<Shown>& shown();
    static int unexpectedCount();

private:
    using Answer = std::variant<QMessageBox::StandardButton, Files, Driver>;
    template <typename T>
    static std::optional<T> takeAnswer(const Shown& shown);

    static bool scripted_;
    static QList<Answer> answers_;
    static QList<Shown> shown_;
    static int unexpected_;
};
