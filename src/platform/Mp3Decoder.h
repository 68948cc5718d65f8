#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

struct mpg123_handle_struct;

// Decodes an MP3 file into a WAV file (16-bit PCM, the MP3's rate and
// channels, the canonical 44-byte header) on a worker thread. Progress and
// the end are delivered as signals on the thread that owns the decoder.
class Mp3Decoder : public QObject {
    Q_OBJECT
public:
    explicit Mp3Decoder(QObject* parent = nullptr);
    ~Mp3Decoder() override;

    // 0 when the source was accepted for decoding into the target; the
    // target is created then. Anything else: refused, nothing created. Only
    // a regular file is accepted as the source.
    int open(const QString& source, const QString& target);
    qint32 frameCount() const { return frameCount_; }
    // Progress is reported about every this many frames.
    void setStep(double frames) { step_ = frames; }
    // False when nothing is open to decode.
    bool start();
    // Not 0 while decoding.
    qint16 runningStatus() const { return running_.load() ? 1 : 0; }
    void stop();
    // Stops and releases the open source; a target not completely decoded
    // stays as it is.
    void close();

signals:
    void progress(qint32 frame);
    void done();

private:
    void decode();
    bool writeHeader(quint32 dataBytes);

    mpg123_handle_struct* handle_ = nullptr;
    int source_ = -1;
    std::FILE* target_ = nullptr;
    std::vector<char> writeBuffer_;
    long rate_ = 0;
    int channels_ = 0;
    qint32 frameCount_ = 0;
    double step_ = 1.0;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::thread worker_;
};
