#pragma once

#include "engine/EngineHost.h"
#include "platform/EncoderKind.h"
#include "shell/RunEndNotice.h"

#include <functional>
#include <memory>

class MainWindow;
class RunStatusWindow;
class StatusWindow;

// Shows a run in the main window: each row's icon, state and progress, the
// progress windows, the boxes, the maker's page after a file, and the list
// given back when the run ends.
class RunPresenter : public EngineHost {
public:
    explicit RunPresenter(MainWindow& window);
    ~RunPresenter() override;

    void runStarted(const RunOptions& options) override;
    void message(const QString& caption, const QString& text, MessageIcon icon) override;
    void fileStep(int index, ConversionStep step) override;
    void fileProgress(int index, int percent) override;
    void fileFinished(int index, const FileOutcome& outcome) override;
    void showStatus(const FileStatus& status) override;
    void statusOver() override;
    void showRunProgress(const RunProgress& progress) override;
    void runEnded() override;

    // What the progress windows' Cancel does: cancels the run.
    void setCancel(std::function<void()> cancel) { cancel_ = std::move(cancel); }
    void cancel();

    StatusWindow* statusWindow() const { return statusWindow_.get(); }
    RunStatusWindow* runStatusWindow() const { return runStatusWindow_.get(); }

private:
    void showMakersPage(int index);

    MainWindow& window_;
    RunEndNotice runEndNotice_;
    std::function<void()> cancel_;
    // The run's encoder, which the maker's page is told.
    EncoderKind encoder_ = EncoderKind::Ntt;
    // No page follows a file once the user has cancelled.
    bool cancelling_ = false;
    std::unique_ptr<StatusWindow> statusWindow_;
    std::unique_ptr<RunStatusWindow> runStatusWindow_;
};
