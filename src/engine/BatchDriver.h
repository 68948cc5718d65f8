#pragma once

#include "engine/OutputClaims.h"
#include "engine/RunOptions.h"
#include "engine/RunProgress.h"

#include <QElapsedTimer>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class AppContext;
class DecodeStage;
class EncoderLauncher;
class EncoderBackend;
class EngineHost;
class FileConversion;

// Runs a conversion: takes the entries in list order, each through a
// FileConversion of its own, as many at once as the run allows, and
// watches them; after each one the maker's success page, after the last
// one the messages, in list order.
class BatchDriver {
public:
    BatchDriver(AppContext& context, EngineHost& host);
    ~BatchDriver();

    // (-1, -1) starts a fresh run at entry 1 with the options as they are
    // now; (-1, n) goes on with entry n.
    void EncodeNextFile(qint16 resumeIndex, qint16 nextIndex);
    // A fresh run of the batch's entries with these options.
    void start(const RunOptions& options);

    // The user's cancel: every entry ends at its next tick, and no other
    // starts. It lasts until the run has ended.
    void cancel() { cancelled_ = true; }
    bool cancelling() const { return cancelled_; }

    // Ends a run at once when the program closes: stops the encoder or
    // decoder and removes temporary files; the sources stay as they were.
    void abortForShutdown();
    // After an unclean end: ends the encoder that run left running, puts
    // back a WAV header an earlier version left stripped, and removes the
    // temporary files. Needs no run, and so no host.
    static void recoverFromUncleanEnd(AppContext& context);

    // The entry in hand: the first one converting, else the last one that
    // did; nullptr before the first.
    FileConversion* job() const;
    // How many entries convert at this moment.
    int converting() const { return int(active_.size()); }
    // The entry in hand's, for the two timers of a one-at-a-time run.
    QTimer& tmrEncoding();
    QTimer& tmrDecoding();
    void tmrEncodingTick();
    void tmrDecodingTick();
    EncoderLauncher& launcher();
    DecodeStage& decodeStage();

private:
    void countEntries();
    void startNext();
    bool startOne();
    std::optional<int> nextEntry();
    bool isActive(int index) const;
    void onFinished(FileConversion* job);
    void retire(FileConversion* job);
    void report(int index, const QString& lines);
    void showProgress(FileConversion* job);
    RunProgress progress() const;
    void endRun();

    AppContext& context_;
    EngineHost& host_;
    RunOptions options_;
    // The run's encoder, shared with its entries.
    std::shared_ptr<const EncoderBackend> backend_;
    // The run's own cancel: a chooser or the Options dialog never touch it.
    bool cancelled_ = false;
    int nextIndex_ = 1;
    bool entriesLeft_ = false;
    // Windows encoders start one alone first: wine sets up its prefix and
    // server on a first start, and several first starts at once fail.
    bool oneFirst_ = false;
    std::vector<std::unique_ptr<FileConversion>> active_;
    std::unique_ptr<FileConversion> last_;
    // Lines of entries that ended before an earlier one, and the entry
    // whose lines go to the message window next.
    std::map<int, QString> heldLines_;
    int nextToReport_ = 1;
    // The whole run's progress, weighted by audio length: entries not yet
    // started count as long as the average of those that were.
    QElapsedTimer clock_;
    int entries_ = 0;
    int ended_ = 0;
    double endedSeconds_ = 0;
    int timedEntries_ = 0;
    // Which entry writes each VQF, and the entries that wait for it.
    OutputClaims claims_;
    // Stands for a timer when no entry is in hand.
    QTimer idle_;
};
