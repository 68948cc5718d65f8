#pragma once

#include "engine/RunProgress.h"

#include <QDialog>

#include <functional>
#include <QList>

class QLabel;
class QProgressBar;
class QVBoxLayout;

// The progress window of a run of several files at once: a name and a bar
// for each file converting, a bar for the whole run and the time left,
// and a Cancel that cancels the run.
class RunStatusWindow : public QDialog {
    Q_OBJECT
public:
    RunStatusWindow(std::function<void()> onCancel, QWidget* owner);

    void show(const RunProgress& progress);
    QString timeLeftText() const;
    int overallPercent() const;
    int fileLines() const { return int(lines_.size()); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    struct Line {
        QLabel* name;
        QProgressBar* bar;
    };

    void setLineCount(int count);

    std::function<void()> cancel_;
    QVBoxLayout* files_;
    QList<Line> lines_;
    QProgressBar* overall_;
    QLabel* timeLeft_;
};
