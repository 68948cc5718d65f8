#pragma once

#include "engine/EncoderInput.h"
#include "engine/EncoderOutput.h"
#include "engine/JobFolder.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <memory>

class AppContext;
class DecodeStage;
class EncoderLauncher;
class EngineHost;
class TemporaryFiles;

// Runs a conversion: one entry at a time through decoding, the encoder's
// input, the encoder, the check of its VQF and clean-up, waiting on the two
// timers. The user's files are only ever read: the encoder reads a file of
// the program's own or the source as it is, and writes under a temporary
// name that replaces the VQF only once it is checked.
class BatchDriver {
public:
    BatchDriver(AppContext& context, EngineHost& host);
    ~BatchDriver();

    // Prepares and starts the entry chosen by the two indices: (-1, -1)
    // starts a fresh run at entry 1, (i, -1) resumes entry i after its
    // decode, (-1, n) goes on with entry n.
    void EncodeNextFile(qint16 resumeIndex, qint16 nextIndex);
    void tmrDecodingTick();
    void tmrEncodingTick();

    // Ends a run at once when the program closes: stops the encoder or
    // decoder and removes temporary files; the sources stay as they were.
    void abortForShutdown();
    // After an unclean end: ends the encoder that run left running, puts
    // back a WAV header an earlier version left stripped, and removes the
    // temporary files.
    void recoverFromUncleanEnd();

    QTimer& tmrEncoding() { return tmrEncoding_; }
    QTimer& tmrDecoding() { return tmrDecoding_; }
    EncoderLauncher& launcher() { return *launcher_; }
    DecodeStage& decodeStage() { return *decodeStage_; }

private:
    // What one entry works with, from its start to its verdict.
    struct Work {
        QString source;
        QString vqf;
        JobFolder job;
        EncoderInput input;
        EncoderOutput output;
        double sourceSeconds = 0;
        // Why the entry failed before its encoder could start.
        QString failure;
        QByteArray encoder;
    };

    QString outputPath() const;
    void reserveOutputs();
    bool prepareEntry(qint16 resumeIndex);
    bool startEntry(const QString& file);
    void buildJob();
    bool prepareInput();
    bool writeScript();
    void buildNttCommand();
    void launch();
    void failBeforeLaunch(const QString& reason);
    void finishEntry();
    void killEncoder();
    void removeReadme();
    void cleanUpAfterEncoder();
    QString verdictProblem();
    void judge(const QString& rowText);
    void endWork();
    void reportLostTagCharacters();
    void failEntry(const QString& message, const QString& logLine);

    AppContext& context_;
    EngineHost& host_;
    QTimer tmrEncoding_;
    QTimer tmrDecoding_;
    std::unique_ptr<TemporaryFiles> temporaries_;
    std::unique_ptr<DecodeStage> decodeStage_;
    std::unique_ptr<EncoderLauncher> launcher_;
    Work work_;
    // The VQF each entry writes, and the entries that would write one an
    // earlier entry of the run already writes.
    QHash<QString, int> firstWriter_;
    QSet<int> secondWriters_;
};
