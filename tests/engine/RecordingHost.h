#pragma once

#include "engine/EngineHost.h"

#include <QList>
#include <QMap>
#include <QString>

class AppContext;
class BatchDriver;

// A host that only records what a run tells it, for driving the engine
// without a window: each file's step and outcome, the boxes, and whether
// the run has ended.
class RecordingHost : public EngineHost {
public:
    void runStarted(const RunOptions&) override {}
    void message(const QString& caption, const QString& text, MessageIcon) override;
    void fileStep(int index, ConversionStep step) override { steps[index] = step; }
    void fileProgress(int, int) override {}
    void fileFinished(int index, const FileOutcome& outcome) override { outcomes[index] = outcome.kind; }
    void showStatus(const FileStatus&) override {}
    void statusOver() override {}
    void showRunProgress(const RunProgress& progress) override;
    void runEnded() override { ended = true; }

    // Lists the sources as the run's files and runs them with the options
    // the settings give; the messages the run collected, once it has ended
    // (a null text when it did not within the time).
    static QString run(AppContext& context, const QStringList& sources, RecordingHost& host,
        const QMap<int, QString>& titles = {}, int timeoutMs = 60000);

    // How many files are at this step now.
    int filesAt(ConversionStep step) const;

    QMap<int, ConversionStep> steps;
    QMap<int, FileOutcome::Kind> outcomes;
    QStringList boxes;
    int mostAtOnce = 0;
    bool ended = false;
    BatchDriver* driver = nullptr;
};
