#pragma once

#include "engine/EngineHost.h"
#include "shell/RunEndNotice.h"

#include <memory>

class AppContext;
class MainWindow;
class RunStatusWindow;
class StatusWindow;

// Shows a run in the main window: the rows' icons and progress, the
// progress windows, the boxes, and the list given back when it ends.
class RunPresenter : public EngineHost {
public:
    RunPresenter(AppContext& context, MainWindow& window);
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

    StatusWindow* statusWindow() const { return statusWindow_.get(); }
    RunStatusWindow* runStatusWindow() const { return runStatusWindow_.get(); }

private:
    AppContext& context_;
    MainWindow& window_;
    RunEndNotice runEndNotice_;
    std::unique_ptr<StatusWindow> statusWindow_;
    std::unique_ptr<RunStatusWindow> runStatusWindow_;
};
