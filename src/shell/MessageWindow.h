#pragma once

#include <QDialog>

class Dialogs;
class MessageCenter;
class QPlainTextEdit;

// "Message Window": the run's messages, selectable so they can be copied.
class MessageWindow : public QDialog {
    Q_OBJECT
public:
    explicit MessageWindow(QWidget* owner);
    void setText(const QString& text);
    QString text() const;

    // Shows and empties the collected messages modally; nothing without any.
    static void showPending(MessageCenter& messages, Dialogs& dialogs, QWidget* owner);

private:
    QPlainTextEdit* txtMessages_;
};
