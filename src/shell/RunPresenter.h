#pragma once

#include "engine/EngineHost.h"
#include "shell/RunEndNotice.h"

#include <functional>
#include <memory>

class MainWindow;
class RunStatusWindow;
class StatusWindow;

// Shows a run in the main window: the rows' icons and progress, the
// progress windows, the boxes, and the list given back when it ends.
class RunPresenter : public EngineHost {
public:
    explicit RunPresenter(MainWindow& window);
    ~RunPresenter() override;

    void message(const QString& caption, const QString& text, MessageIcon icon) override;
    void setRowStatus(int index, QueueRow::Status status) override;
    void showStatus(const FileStatus& status) override;
    void unloadStatusWindow() override;
    void showRunProgress(const RunProgress& progress) override;
    void setRowProgress(int index, int percent) override;
    void RestoreUI() override;
    void NavigateTo(const QString& page) override;
    void repaintNow() override;

    // What the progress windows' Cancel does: cancels the run.
    void setCancel(std::function<void()> cancel) { cancel_ = std::move(cancel); }

    StatusWindow* statusWindow() const { return statusWindow_.get(); }
    RunStatusWindow* runStatusWindow() const { return runStatusWindow_.get(); }

private:
    MainWindow& window_;
    RunEndNotice runEndNotice_;
    std::function<void()> cancel_;
    std::unique_ptr<StatusWindow> statusWindow_;
    std::unique_ptr<RunStatusWindow> runStatusWindow_;
};
