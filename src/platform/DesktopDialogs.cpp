/*
 * Implements the dialog interface with the desktop's real Qt widgets, holding no state between
 * calls. message builds its box through messageBox and runs it modally. openFiles turns the
 * "Description|*.a;*.b" filter into Qt's form, sets up a QFileDialog and returns the chosen paths,
 * or nothing on cancel. exec runs a project dialog modally as it is.
 */
#include "platform/DesktopDialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>

namespace {
// Icon::None and any value outside the listed ones both end at NoIcon.
QMessageBox::Icon toQtIcon(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Information:
        return QMessageBox::Information;
    case Dialogs::Icon::Warning:
        return QMessageBox::Warning;
    case Dialogs::Icon::Critical:
        return QMessageBox::Critical;
    case Dialogs::Icon::Question:
        return QMessageBox::Question;
    case Dialogs::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// "MP3 & WAV files|*.mp3;*.wav" becomes "MP3 & WAV files (*.mp3 *.wav)".
QString toQtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    // A filter without '|' passes through unchanged, so one already in Qt's form still works;
    // anything after a second '|' is dropped, so "A|*.a|B|*.b" gives "A (*.a)".
    if (parts.size() < 2)
        return filter;
    return parts[0] + QStringLiteral(" (") + QString(parts[1]).replace(QLatin1Char(';'), QLatin1Char(' '))
        + QLatin1Char(')');
}
}

QMessageBox::StandardButton DesktopDialogs::message(QWidget* parent, const QString& caption, const QString& text,
    Icon icon, QMessageBox::StandardButtons buttons)
{
    // With standard buttons, QMessageBox::exec returns the pressed button's enum value as an int,
    // which is why the cast is valid.
    return static_cast<QMessageBox::StandardButton>(messageBox(parent, caption, text, icon, buttons)->exec());
}

std::unique_ptr<QMessageBox> DesktopDialogs::messageBox(QWidget* parent, const QString& caption, const QString& text,
    Icon icon, QMessageBox::StandardButtons buttons)
{
    return std::make_unique<QMessageBox>(toQtIcon(icon), caption, text, buttons, parent);
}

Dialogs::Files DesktopDialogs::openFiles(QWidget* parent, const FileRequest& request)
{
    QFileDialog dialog(parent, request.title, request.initialFolder, toQtFilter(request.filter));
    dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!request.fileName.isEmpty()) {
        // A preset name with a folder opens the dialog in that folder.
        const QFileInfo preset(request.fileName);
        // For "/music/a.mp3" the dialog opens in /music with a.mp3 preselected; a relative "a.mp3"
        // stays in initialFolder and only preselects the name.
        if (preset.isAbsolute() && preset.dir().exists())
            dialog.setDirectory(preset.dir());
        dialog.selectFile(preset.fileName());
    }
    // Cancel gives nullopt rather than an empty list, so callers can tell it apart from an empty
    // selection.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFiles();
}

int DesktopDialogs::exec(QDialog& dialog)
{
    return dialog.exec();
}
