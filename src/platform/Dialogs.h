#pragma once

#include "platform/MessageIcon.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QWidget;

// Every modal message box, file dialog and project dialog is shown through
// this, so that tests can answer them in advance instead of a user.
class Dialogs {
public:
    using Icon = MessageIcon;

    struct FileRequest {
        QString title;
        QString initialFolder;
        QString fileName;
        QString filter; // "Description|*.a;*.b"
        bool multiple = false;
    };

    // The chosen files, or nothing when the user cancelled.
    using Files = std::optional<QStringList>;

    virtual ~Dialogs() = default;

    virtual QMessageBox::StandardButton message(QWidget* parent, const QString& caption, const QString& text,
        Icon icon, QMessageBox::StandardButtons buttons = QMessageBox::Ok) = 0;
    virtual Files openFiles(QWidget* parent, const FileRequest& request) = 0;
    // Runs a project dialog modally and returns its result code.
    virtual int exec(QDialog& dialog) = 0;
};
