#pragma once

#include "engine/EngineHost.h"

#include <QList>
#include <QMap>
#include <QString>

class AppContext;
class BatchDriver;

// A host that only records what a run tells it, for driving the engine
// without a window: the last status of each entry, the boxes, and whether
// the run has ended.
class RecordingHost : public EngineHost {
public:
    void message(const QString& caption, const QString& text, MessageIcon) override;
    void setRowStatus(int index, QueueRow::Status status) override { statuses[index] = status; }
    void showStatus(const FileStatus&) override {}
    void unloadStatusWindow() override {}
    void showRunProgress(const RunProgress& progress) override;
    void setRowProgress(int, int) override {}
    void RestoreUI() override { ended = true; }
    void NavigateTo(const QString&) override {}
    void repaintNow() override {}

    // Lists the sources as the run's entries and runs them with the
    // options the settings give; the messages the run collected, once it
    // has ended (a null text when it did not within the time).
    static QString run(AppContext& context, const QStringList& sources, RecordingHost& host,
        const QMap<int, QString>& titles = {}, int timeoutMs = 60000);

    QMap<int, QueueRow::Status> statuses;
    QStringList boxes;
    int mostAtOnce = 0;
    bool ended = false;
    BatchDriver* driver = nullptr;
};
