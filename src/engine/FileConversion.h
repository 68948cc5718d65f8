#pragma once

#include "core/BatchEntry.h"
#include "engine/EncoderBackend.h"
#include "engine/EncoderInput.h"
#include "engine/EncoderOutput.h"
#include "engine/EntryMessages.h"
#include "engine/JobFolder.h"
#include "engine/JobState.h"
#include "engine/RunOptions.h"
#include "engine/TemporaryFiles.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

#include <memory>

class AppContext;
class DecodeStage;
class EncoderLauncher;
class EngineHost;

// One entry of a run from its checks to its verdict: the MP3's decode, the
// encoder's input, the encoder, the check of its VQF and the clean-up, in
// a private folder of its own. The user's files are only ever read: the
// encoder reads a file of the program's own or the source as it is, and
// writes under a temporary name that replaces the VQF only once checked.
class FileConversion : public QObject {
    Q_OBJECT
public:
    // duplicateOf names the earlier entry of the run that writes the same
    // VQF; empty when there is none. cancelled is the run's cancel, which
    // the entry heeds and which a missing encoder raises.
    FileConversion(AppContext& context, EngineHost& host, const RunOptions& options,
        std::shared_ptr<const EncoderBackend> backend, bool& cancelled, int index, QString duplicateOf);
    ~FileConversion() override;

    // False when the entry is passed over (missing, skipped, refused): it is
    // over then, and finished is not emitted.
    bool start();
    void tmrDecodingTick();
    void tmrEncodingTick();
    // Ends the entry at once for the program's end: stops the encoder or
    // decoder and removes the temporary files.
    void abortForShutdown();

    int index() const { return job_.index; }
    // The entry's audio length, which weighs it in the whole run's
    // progress, and how far it has come, 0 to 100.
    double seconds() const { return sourceSeconds_; }
    int percent() const;
    // What the entry has to say in the message window, as it said it.
    QString messageLines() const { return messages_.lines(); }
    // Whether the entry's VQF passed its check and replaced the old one.
    bool converted() const { return converted_; }
    // Whether the entry got as far as its encoder (started or not).
    bool reachedEncoder() const { return reachedEncoder_; }
    QTimer& tmrEncoding() { return tmrEncoding_; }
    QTimer& tmrDecoding() { return tmrDecoding_; }
    EncoderLauncher& launcher() { return *launcher_; }
    DecodeStage& decodeStage() { return *decodeStage_; }

signals:
    // Judged or cancelled: the run may go on.
    void finished();
    void progressed();
    // The encoder has begun to write (or has already ended): whatever it
    // needed to set up on its first start is in place.
    void encoderWorking();

private:
    bool passedOver(const QString& file);
    bool startDecode(const QString& file);
    void continueWithWav();
    void buildJob();
    void prepareInput();
    void continueWithInput(bool prepared);
    EncoderBackend::Job backendJob();
    void launch();
    void failBeforeLaunch(const QString& reason);
    void finishEntry();
    void killEncoder();
    void cleanUpAfterEncoder();
    // What the read-back check found, and the decoder's words about it.
    struct Check {
        QString problem;
        QString decoderSaid;
    };
    bool outputToCheck() const;
    QString uncheckedProblem() const;
    QString checkedProblem(const Check& check);
    void conclude(const QString& problem);
    void judge(const QString& problem);
    void endWork();
    void failEntry(const QString& message, const QString& logLine);
    void readProgress();
    BatchEntry& entry();

    AppContext& context_;
    EngineHost& host_;
    const RunOptions& options_;
    // The entry's own record of what it made, for a start after a crash.
    TemporaryFiles temporaries_;
    bool& cancelled_;
    JobState job_;
    QString duplicateOf_;
    QTimer tmrEncoding_;
    QTimer tmrDecoding_;
    // Progress is read more often than the 5-second ticks come.
    QTimer tmrProgress_;
    int encodePercent_ = 0;
    EntryMessages messages_;
    std::unique_ptr<DecodeStage> decodeStage_;
    std::shared_ptr<const EncoderBackend> backend_;
    std::unique_ptr<EncoderLauncher> launcher_;
    QString source_;
    QString vqf_;
    JobFolder folder_;
    EncoderInput input_;
    // The copy or conversion of a WAV for the encoder, which may take
    // seconds for a long file, runs off the user-interface thread.
    QFutureWatcher<bool> inputWatcher_;
    // The check decodes the whole VQF, which takes a while for a long file.
    QFutureWatcher<Check> checkWatcher_;
    EncoderOutput output_;
    double sourceSeconds_ = 0;
    // Why the entry failed before its encoder could start.
    QString failure_;
    QByteArray encoder_;
    bool reachedEncoder_ = false;
    bool converted_ = false;
    // The run was cancelled by the time the encoder ended.
    bool stopped_ = false;
    bool working_ = false;
};
