#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct mpg123_handle_struct;

// Decodes an MP3 file into a WAV file (16-bit PCM, the MP3's rate and
// channels or a forced rate and channel count, the canonical 44-byte
// header) on a worker thread. Progress and
// the end are delivered as signals on the thread that owns the decoder.
class Mp3Decoder : public QObject {
    Q_OBJECT
public:
    explicit Mp3Decoder(QObject* parent = nullptr);
    ~Mp3Decoder() override;

    // 0 when the source was accepted for decoding into the target; the
    // target is created then. Anything else: refused, nothing created. Only
    // a regular file is accepted as the source. 4: the target could not be
    // made, for the reason failure() gives.
    int open(const QString& source, const QString& target);
    // Later opens decode to this rate and channel count, converted by
    // libmpg123 itself; 0 keeps the MP3's own.
    void forceFormat(long rate, int channels);
    qint32 frameCount() const { return frameCount_; }
    // Progress is reported about every this many frames.
    void setStep(double frames) { step_ = frames; }
    // False when nothing is open to decode.
    bool start();
    // Not 0 while decoding.
    qint16 runningStatus() const { return running_.load() ? 1 : 0; }
    // Why the last decode stopped before its end (a write that failed, a
    // stream the decoder gave up on); empty when it ran to the end or was
    // stopped. Read it after the decode is over.
    QString failure() const { return QString::fromLocal8Bit(failure_.c_str()); }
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
    bool allowOnlyForcedFormat();

    mpg123_handle_struct* handle_ = nullptr;
    int source_ = -1;
    std::FILE* target_ = nullptr;
    std::vector<char> writeBuffer_;
    long rate_ = 0;
    int channels_ = 0;
    long forcedRate_ = 0;
    int forcedChannels_ = 0;
    qint32 frameCount_ = 0;
    double step_ = 1.0;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::string failure_;
    std::thread worker_;
};
