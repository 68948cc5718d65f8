#pragma once

#include "platform/Dialogs.h"

#include <memory>

// The desktop's own message boxes and file dialogs; project dialogs run
// modally as they are.
class DesktopDialogs final : public Dialogs {
public:
    QMessageBox::StandardButton message(QWidget* parent, const QString& caption, const QString& text, Icon icon,
        QMessageBox::StandardButtons buttons) override;
    Files openFiles(QWidget* parent, const FileRequest& request) override;
    int exec(QDialog& dialog) override;

    // The box `message` shows.
    static std::unique_ptr<QMessageBox> messageBox(QWidget* parent, const QString& caption, const QString& text,
        Icon icon, QMessageBox::StandardButtons buttons);
};
