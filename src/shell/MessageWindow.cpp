/*
 * Shows the collected messages in a modal dialog: read-only, fixed-pitch, wrapped text with a
 * single OK button. showPending takes the messages out of the MessageCenter, so each batch of
 * messages is shown once.
 */
#include "shell/MessageWindow.h"

#include "core/MessageCenter.h"

#include "platform/Dialogs.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

MessageWindow::MessageWindow(QWidget* owner) : QDialog(owner), txtMessages_(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("frmMessages"));
    setWindowTitle(QStringLiteral("Message Window"));
    txtMessages_->setObjectName(QStringLiteral("txtMessages"));
    txtMessages_->setReadOnly(true);
    // The text cannot be edited but can be selected and copied with the mouse or keyboard.
    txtMessages_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtMessages_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtMessages_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtMessages_);
    layout->addLayout(buttons);
    resize(640, 360);
}

void MessageWindow::setText(const QString& text)
{
    // CR LF pairs become lone line feeds before display, so text() returns text without them.
    txtMessages_->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

QString MessageWindow::text() const
{
    return txtMessages_->toPlainText();
}

void MessageWindow::showPending(MessageCenter& messages, Dialogs& dialogs, QWidget* owner)
{
    // The pending messages are checked before take(), so nothing is shown when there are none.
    if (messages.pendingMessages().isEmpty())
        return;
    // The window lives on the stack and is run modally through Dialogs, so this call returns only
    // after it closes.
    MessageWindow window(owner);
    window.setText(messages.take());
    dialogs.exec(window);
}
