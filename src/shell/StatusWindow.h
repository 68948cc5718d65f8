#pragma once

#include "engine/FileStatus.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;

// "frmStatus": what is being decoded or encoded, with a Cancel that only
// cancels the run; the engine closes the window.
class StatusWindow : public QDialog {
    Q_OBJECT
public:
    StatusWindow(std::function<void()> onCancel, QWidget* owner);

    // Shows the window with this content, painted at once.
    void show(const FileStatus& status);

    QLabel* lblStatus;
    QLabel* lblStatusText;
    QProgressBar* pgbProgress;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    std::function<void()> cancel_;
};
