#pragma once

#include "engine/EngineHost.h"

#include <QHash>
#include <QTextStream>

#include <functional>

class BatchArray;

// Shows a run in a terminal: one line per file on standard output when it
// is over, the boxes a window would show as lines on standard error, and a
// progress line there when it is a terminal.
class ConsoleHost : public EngineHost {
public:
    struct Tally {
        int converted = 0;
        int skipped = 0;
        int failed = 0;
    };

    ConsoleHost(const BatchArray& entries, int files, QTextStream& out, QTextStream& err, bool progressLine,
        std::function<void()> runEnded);

    void message(const QString& caption, const QString& text, MessageIcon icon) override;
    void setRowStatus(int index, QueueRow::Status status) override;
    void showStatus(const FileStatus& status) override;
    void unloadStatusWindow() override {}
    void showRunProgress(const RunProgress& progress) override;
    void setRowProgress(int index, int percent) override;
    void RestoreUI() override;
    void NavigateTo(const QString&) override {}
    void repaintNow() override {}

    const Tally& tally() const { return tally_; }

private:
    void fileOver(int index);
    void showProgressLine();
    void clearProgressLine();

    const BatchArray& entries_;
    int files_;
    QTextStream& out_;
    QTextStream& err_;
    bool progressLine_;
    std::function<void()> runEnded_;
    QHash<int, QueueRow::Status> status_;
    QHash<int, int> percent_;
    RunProgress runProgress_;
    bool runProgressKnown_ = false;
    int lineWidth_ = 0;
    Tally tally_;
};
