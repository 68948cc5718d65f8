#pragma once

#include "core/BatchEntry.h"
#include "engine/EngineHost.h"

#include <QHash>
#include <QList>
#include <QTextStream>

#include <functional>

// Shows a run in a terminal: one line per file on standard output when it
// is over, with what else it had to say on standard error, the boxes a
// window would show as lines there, and a progress line there when it is a
// terminal.
class ConsoleHost : public EngineHost {
public:
    struct Tally {
        int converted = 0;
        int skipped = 0;
        int failed = 0;
        int cancelled = 0;
    };

    ConsoleHost(const QList<BatchEntry>& entries, QTextStream& out, QTextStream& err, bool progressLine,
        std::function<void()> runEnded);

    void runStarted(const RunOptions&) override {}
    void message(const QString& caption, const QString& text, MessageIcon icon) override;
    void fileStep(int, ConversionStep) override {}
    void fileProgress(int index, int percent) override;
    void fileFinished(int index, const FileOutcome& outcome) override;
    void showStatus(const FileStatus& status) override;
    void statusOver() override {}
    void showRunProgress(const RunProgress& progress) override;
    void runEnded() override;

    const Tally& tally() const { return tally_; }
    // The files' own lines, which their result lines have told already.
    const QStringList& toldLines() const { return told_; }

private:
    void tellMore(const FileOutcome& outcome);
    void showProgressLine();
    void clearProgressLine();

    const QList<BatchEntry>& entries_;
    QTextStream& out_;
    QTextStream& err_;
    bool progressLine_;
    std::function<void()> runEnded_;
    QHash<int, int> percent_;
    RunProgress runProgress_;
    bool runProgressKnown_ = false;
    int lineWidth_ = 0;
    Tally tally_;
    QStringList told_;
};
