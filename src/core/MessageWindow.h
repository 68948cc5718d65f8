#pragma once

#include <QDialog>

class QPlainTextEdit;

// "Message Window": the run's messages, selectable so they can be copied.
class MessageWindow : public QDialog {
    Q_OBJECT
public:
    explicit MessageWindow(QWidget* owner);
    void setText(const QString& text);
    QString text() const;
    void showModal();

private:
    QPlainTextEdit* txtMessages_;
};
