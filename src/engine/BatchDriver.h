#pragma once

#include "core/BatchEntry.h"
#include "engine/OutputClaims.h"
#include "engine/RunOptions.h"
#include "engine/RunProgress.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class AppContext;
class EncoderBackend;
class EngineHost;
class FileConversion;
struct FileOutcome;

// Runs a conversion: takes the files in list order, each through a
// FileConversion of its own, as many at once as the run allows, and tells
// the host how each one ended; the messages go to the message center in
// list order. The files' conversions are its children.
class BatchDriver : public QObject {
    Q_OBJECT
public:
    BatchDriver(AppContext& context, EngineHost& host);
    ~BatchDriver() override;

    // A fresh run of these files with these options.
    void start(const RunOptions& options, QList<BatchEntry> entries);
    // The user's cancel: every file converting ends as soon as it can, and
    // no other starts.
    void cancel();
    bool running() const { return running_; }

    // Ends a run at once when the program closes: stops the encoder or
    // decoder and removes temporary files; the sources stay as they were.
    void abortForShutdown();
    // After an unclean end: ends the encoder that run left running, puts
    // back a WAV header an earlier version left stripped, and removes the
    // temporary files. Needs no run, and so no host.
    static void recoverFromUncleanEnd(AppContext& context);

private:
    const BatchEntry& entry(int index) const { return entries_[index - 1]; }
    void startNext();
    bool startOne();
    std::optional<int> nextEntry();
    bool isActive(int index) const;
    void onFinished(FileConversion* job, const FileOutcome& outcome);
    void retire(FileConversion* job, const FileOutcome& outcome);
    void report(int index, const QString& lines);
    void showProgress(FileConversion* job);
    RunProgress progress() const;
    void endRun();

    AppContext& context_;
    EngineHost& host_;
    RunOptions options_;
    QList<BatchEntry> entries_;
    // The run's encoder, shared with its files.
    std::shared_ptr<const EncoderBackend> backend_;
    bool running_ = false;
    bool cancelled_ = false;
    int nextIndex_ = 1;
    // Windows encoders start one alone first: wine sets up its prefix and
    // server on a first start, and several first starts at once fail.
    bool oneFirst_ = false;
    std::vector<std::unique_ptr<FileConversion>> active_;
    // A file that has ended may still be on the stack of its own signal.
    std::unique_ptr<FileConversion> last_;
    // Lines of files that ended before an earlier one, and the file whose
    // lines go to the message center next.
    std::map<int, QString> heldLines_;
    int nextToReport_ = 1;
    // The whole run's progress, weighted by audio length: files not yet
    // started count as long as the average of those that were.
    QElapsedTimer clock_;
    int ended_ = 0;
    double endedSeconds_ = 0;
    int timedEntries_ = 0;
    // Which file writes each VQF, and the files that wait for it.
    OutputClaims claims_;
};
