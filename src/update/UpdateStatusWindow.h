#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// frmUpdateStatus: the small window that shows how the update goes. It
// cannot be closed while cmdOK is disabled, that is while the update runs;
// cmdCancel ends the update then.
class UpdateStatusWindow : public QWidget {
    Q_OBJECT
public:
    explicit UpdateStatusWindow(QWidget* owner);

    void setUpdateStatus(const QString& text);
    QString status() const;
    // Enables cmdOK and disables cmdCancel; from then on the window may
    // also be closed.
    void enableOk();
    QPushButton* okButton() const { return cmdOK_; }
    QPushButton* cancelButton() const { return cmdCancel_; }

signals:
    void okClicked();
    void cancelClicked();
    // The window was closed after the update had come to its end.
    void dismissed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* lblProgress_;
    QPushButton* cmdOK_;
    QPushButton* cmdCancel_;
};
