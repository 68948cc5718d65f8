#pragma once

#include "platform/FileStamp.h"

#include <QTimer>

#include <memory>

class AppContext;
class DecodeStage;
class EncoderLauncher;
class EngineHost;
class NttInput;
class TemporaryFiles;
class WavHeaderStrip;
class Windows1252Aliases;

// Runs a conversion: one entry at a time through decoding, job building,
// the encoder and clean-up, waiting on the two timers.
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
    // decoder, restores the header and removes temporary files.
    void abortForShutdown();
    // Puts back a WAV header that an unclean end left stripped and removes
    // the temporary files that run left.
    void recoverFromUncleanEnd();

    QTimer& tmrEncoding() { return tmrEncoding_; }
    QTimer& tmrDecoding() { return tmrDecoding_; }
    EncoderLauncher& launcher() { return *launcher_; }
    DecodeStage& decodeStage() { return *decodeStage_; }

private:
    QString outputPath() const;
    bool prepareEntry(qint16 resumeIndex);
    void buildJob();
    void writeScript();
    void buildNttCommand();
    void finishEntry();
    void killEncoder();
    void cleanUpAfterEncoder();
    void removeReadmes(const QString& rowText);
    void removeScript();
    bool encoderWroteOutput() const;
    void judge(const QString& rowText);
    void reportLostTagCharacters();

    AppContext& context_;
    EngineHost& host_;
    QTimer tmrEncoding_;
    QTimer tmrDecoding_;
    std::unique_ptr<WavHeaderStrip> headerStrip_;
    std::unique_ptr<TemporaryFiles> temporaries_;
    // The output path as it was before the current entry's encoder started.
    FileStamp outputBefore_;
    std::unique_ptr<DecodeStage> decodeStage_;
    std::unique_ptr<EncoderLauncher> launcher_;
    // What the encoders are handed: NTT input in the declared format, and
    // names a Windows-1252 program can open.
    std::unique_ptr<NttInput> nttInput_;
    std::unique_ptr<Windows1252Aliases> aliases_;
};
