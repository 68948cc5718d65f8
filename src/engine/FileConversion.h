#pragma once

#include "core/BatchEntry.h"
#include "engine/ConversionStep.h"
#include "engine/EncoderBackend.h"
#include "engine/EncoderInput.h"
#include "engine/EncoderOutput.h"
#include "engine/EntryMessages.h"
#include "engine/FileOutcome.h"
#include "engine/JobFolder.h"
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

// One file of a run from its checks to its outcome, step by step: an MP3's
// decode, the encoder's input, the encoder, the check of its VQF and the
// VQF put in place, in a private folder of its own. The user's files are
// only ever read: the encoder reads a file of the program's own or the
// source as it is, and writes under a temporary name that replaces the VQF
// only once checked.
class FileConversion : public QObject {
    Q_OBJECT
public:
    // duplicateOf names the earlier file of the run that writes the same
    // VQF; empty when there is none.
    FileConversion(AppContext& context, EngineHost& host, const RunOptions& options,
        std::shared_ptr<const EncoderBackend> backend, BatchEntry entry, int index, QString duplicateOf,
        QObject* parent);
    ~FileConversion() override;

    // False when the file is over at once (missing, skipped, refused): its
    // outcome is there then, and finished is not emitted. Otherwise it is,
    // once, whatever ends the file.
    bool start();
    // Acts at once on a decode or an encoder; input being prepared ends as
    // soon as it is ready; a check in hand runs to its end, as the encoder
    // is done by then.
    void cancel();
    // Ends the file at once for the program's end: stops the encoder or
    // decoder and removes the temporary files.
    void abortForShutdown();

    int index() const { return index_; }
    ConversionStep step() const { return step_; }
    // The file's audio length, which weighs it in the whole run's
    // progress, and how far it has come, 0 to 100.
    double seconds() const { return sourceSeconds_; }
    int percent() const;
    // How it ended, once its step is Done.
    const FileOutcome& outcome() const { return outcome_; }

signals:
    void finished(const FileOutcome& outcome);
    void progressed();
    // The encoder has begun to write (or has already ended): whatever it
    // needed to set up on its first start is in place.
    void encoderWorking();
    // The encoder could not be started: no other file of the run can be
    // converted.
    void encoderMissing();

private:
    void enter(ConversionStep step);
    bool endAt(FileOutcome::Kind kind, const QString& logLine);
    bool passedOver();
    bool startDecode();
    void onDecoded();
    void cancelDecode();
    void prepareInput();
    void onInputPrepared(bool prepared);
    EncoderBackend::Job backendJob() const;
    void launch(const EncoderBackend::Command& command);
    void failBeforeLaunch(const QString& reason);
    void keepEncoderWindows();
    void onEncoderEnded();
    void afterEncoder();
    void stopEncoder();
    void cleanUpAfterEncoder();
    // What the read-back check found, and the decoder's words about it.
    struct Check {
        QString problem;
        QString decoderSaid;
    };
    bool outputToCheck() const;
    QString uncheckedProblem() const;
    void onChecked(const Check& check);
    void conclude(const QString& problem);
    FileOutcome::Kind judge(const QString& problem);
    void finish(FileOutcome::Kind kind);
    void endWork();
    void readProgress();

    AppContext& context_;
    EngineHost& host_;
    const RunOptions& options_;
    BatchEntry entry_;
    int index_;
    QString duplicateOf_;
    ConversionStep step_ = ConversionStep::Waiting;
    FileOutcome outcome_;
    // The file's own record of what it made, for a start after a crash.
    TemporaryFiles temporaries_;
    // The encoder's windows are kept as the settings ask, and its progress
    // is read, while it runs.
    QTimer windowTimer_;
    QTimer progressTimer_;
    int encodePercent_ = 0;
    EntryMessages messages_;
    std::shared_ptr<const EncoderBackend> backend_;
    std::unique_ptr<DecodeStage> decodeStage_;
    std::unique_ptr<EncoderLauncher> launcher_;
    QString vqf_;
    bool fromMp3_ = false;
    QString decodedWav_;
    JobFolder folder_;
    EncoderInput input_;
    // The copy or conversion of a WAV for the encoder, which may take
    // seconds for a long file, runs off the user-interface thread.
    QFutureWatcher<bool> inputWatcher_;
    // The check decodes the whole VQF, which takes a while for a long file.
    QFutureWatcher<Check> checkWatcher_;
    EncoderOutput output_;
    double sourceSeconds_ = 0;
    QByteArray encoder_;
    // Why the file failed before its encoder could start.
    QString failure_;
    bool cancelled_ = false;
    // The file was cancelled by the time its encoder ended.
    bool stopped_ = false;
    bool missingEncoder_ = false;
    bool wavRemoved_ = false;
    bool underway_ = false;
    bool working_ = false;
};
