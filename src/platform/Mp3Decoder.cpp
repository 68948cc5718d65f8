/*
 * Decodes an MP3 into a 16-bit PCM WAV file. open() sets up a libmpg123 handle on a regular file's
 * descriptor, pins the output format, creates the target exclusively and writes a header with a
 * zero data size. start() runs decode() on a worker thread, which appends frames through a large
 * stdio buffer and then rewrites the header with the real size. Progress and the end are posted as
 * queued calls, so the signals arrive on the decoder's own thread. close() joins the worker before
 * it frees the handle, the target and the descriptor.
 */
#include "platform/Mp3Decoder.h"

#include "platform/RegularFile.h"

#include <QFile>
#include <QMetaObject>
#include <QtEndian>

#include <mpg123.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {
// Two bytes per sample, so a stereo frame is 4 bytes wide.
constexpr int kBytesPerSample = 2;
// 256 KiB for the stdio buffer of the target.
constexpr size_t kWriteBufferBytes = 1 << 18;

void initialiseLibrary()
{
    // The function-local static makes mpg123_init run once per process, however many decoders are
    // made.
    static const int result = mpg123_init();
    Q_UNUSED(result);
}

// WAV header fields are little-endian on any host.
void putLE32(std::array<unsigned char, 44>& header, int at, quint32 value)
{
    qToLittleEndian(value, header.data() + at);
}

void putLE16(std::array<unsigned char, 44>& header, int at, quint16 value)
{
    qToLittleEndian(value, header.data() + at);
}
}

Mp3Decoder::Mp3Decoder(QObject* parent) : QObject(parent)
{
    initialiseLibrary();
}

Mp3Decoder::~Mp3Decoder()
{
    close();
}

int Mp3Decoder::open(const QString& source, const QString& target)
{
    // Reopening first stops a running decode and releases the earlier handle and files.
    close();
    int error = MPG123_OK;
    handle_ = mpg123_new(nullptr, &error);
    if (!handle_)
        return 1;
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // A failed forced format returns 3, the same code as a refused output format below.
    if (forcedRate_ > 0 && !allowOnlyForcedFormat()) {
        close();
        return 3;
    }
    int encoding = 0;
    // A pipe or device fails here with code 2 instead of blocking the open.
    source_ = RegularFile::openDescriptor(source);
    if (source_ < 0 || mpg123_open_fd(handle_, source_) != MPG123_OK
        || mpg123_getformat(handle_, &rate_, &channels_, &encoding) != MPG123_OK) {
        close();
        return 2;
    }
    // Only the reported rate and channel count in signed 16-bit stay allowed, so every frame
    // matches the header.
    mpg123_format_none(handle_);
    if (mpg123_format(handle_, rate_, channels_, MPG123_ENC_SIGNED_16) != MPG123_OK) {
        close();
        return 3;
    }
    // "x": never replace a file that appeared at the target meanwhile.
    target_ = std::fopen(QFile::encodeName(target).constData(), "wbx");
    // Samples arrive a frame (about 4.6 KB) at a time; write them in larger
    // blocks. The C library takes the size only with a buffer of our own.
    writeBuffer_.resize(kWriteBufferBytes);
    if (!target_ || std::setvbuf(target_, writeBuffer_.data(), _IOFBF, writeBuffer_.size()) != 0
        || !writeHeader(0)) {
        // errno is saved before close(), whose fclose and close calls may change it; failure_ is
        // set after close(), which does not clear it.
        const int code = errno;
        close();
        failure_ = std::strerror(code);
        return 4;
    }
    // A length the library cannot tell comes back negative and is kept as 0.
    const off_t frames = mpg123_framelength(handle_);
    frameCount_ = frames > 0 ? qint32(frames) : 0;
    return 0;
}

void Mp3Decoder::forceFormat(long rate, int channels)
{
    forcedRate_ = rate;
    forcedChannels_ = channels;
}

bool Mp3Decoder::allowOnlyForcedFormat()
{
    // Any count other than 1 asks for stereo.
    const int channelMode = forcedChannels_ == 1 ? MPG123_MONO : MPG123_STEREO;
    return mpg123_param(handle_, MPG123_FORCE_RATE, forcedRate_, 0) == MPG123_OK
        && mpg123_format_none(handle_) == MPG123_OK
        && mpg123_format(handle_, forcedRate_, channelMode, MPG123_ENC_SIGNED_16) == MPG123_OK;
}

// The header always goes to offset 0, so the one at the start can be rewritten once the samples
// are written. The RIFF size is 36 plus the data size: 1,000,000 data bytes give 1,000,036.
bool Mp3Decoder::writeHeader(quint32 dataBytes)
{
    std::array<unsigned char, 44> header{};
    const quint16 blockAlign = quint16(channels_ * kBytesPerSample);
    std::memcpy(header.data(), "RIFF", 4);
    putLE32(header, 4, 36 + dataBytes);
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    putLE32(header, 16, 16);
    putLE16(header, 20, 1);
    putLE16(header, 22, quint16(channels_));
    putLE32(header, 24, quint32(rate_));
    // Byte rate: 44100 Hz stereo gives 44100 × 4 = 176400.
    putLE32(header, 28, quint32(rate_) * blockAlign);
    putLE16(header, 32, blockAlign);
    putLE16(header, 34, 16);
    std::memcpy(header.data() + 36, "data", 4);
    putLE32(header, 40, dataBytes);
    return std::fseek(target_, 0, SEEK_SET) == 0 && std::fwrite(header.data(), 1, header.size(), target_) == header.size();
}

bool Mp3Decoder::start()
{
    // A second start is refused until stop() or close() has joined the earlier worker.
    if (!handle_ || !target_ || worker_.joinable())
        return false;
    failure_.clear();
    stopRequested_ = false;
    running_ = true;
    worker_ = std::thread(&Mp3Decoder::decode, this);
    return true;
}

// Frame by frame, so that progress can follow the step however short the
// file is.
void Mp3Decoder::decode()
{
    quint64 dataBytes = 0;
    // A step of 0 or less reports every frame.
    const double step = step_ > 0 ? step_ : 1.0;
    double nextReport = step;
    while (!stopRequested_) {
        off_t index = 0;
        unsigned char* audio = nullptr;
        size_t got = 0;
        const int result = mpg123_decode_frame(handle_, &index, &audio, &got);
        if (got > 0 && std::fwrite(audio, 1, got, target_) != got) {
            failure_ = std::strerror(errno);
            break;
        }
        dataBytes += got;
        // index counts from 0; frames are reported from 1.
        const qint32 frame = qint32(index) + 1;
        // The inner loop skips thresholds passed in one go. With step 2.5, frame 3 is reported and
        // the next threshold moves to 5. Frame 5 then moves it to 7.5, and frame 8 moves it to 10.
        if (got > 0 && frame >= nextReport) {
            while (frame >= nextReport)
                nextReport += step;
            QMetaObject::invokeMethod(this, [this, frame] { emit progress(frame); }, Qt::QueuedConnection);
        }
        // The last frame's samples were already written above before DONE ends the loop.
        if (result == MPG123_DONE)
            break;
        // A new format is no error, because open() pinned the one format the library may give.
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
            failure_ = mpg123_strerror(handle_);
            break;
        }
    }
    // The buffered samples reach the disk only here: a full disk shows now.
    const bool finished = writeHeader(quint32(qMin<quint64>(dataBytes, 0xFFFFFFFFu - 36))) && std::fflush(target_) == 0;
    // A failed fseek, fwrite or fflush supplies the reason, unless a failure was already recorded.
    if (!finished && failure_.empty())
        failure_ = std::strerror(errno);
    // running_ is cleared before done is posted, so a done handler sees runningStatus() as 0.
    running_ = false;
    QMetaObject::invokeMethod(this, [this] { emit done(); }, Qt::QueuedConnection);
}

void Mp3Decoder::stop()
{
    // The flag is only checked between frames, so joining waits at most for the current frame.
    stopRequested_ = true;
    if (worker_.joinable())
        worker_.join();
}

void Mp3Decoder::close()
{
    // The worker is joined first, so it no longer touches target_ or handle_ when they are freed.
    stop();
    if (target_) {
        std::fclose(target_);
        target_ = nullptr;
    }
    if (handle_) {
        mpg123_close(handle_);
        mpg123_delete(handle_);
        handle_ = nullptr;
    }
    // The library leaves a descriptor it was given open.
    if (source_ >= 0) {
        ::close(source_);
        source_ = -1;
    }
    frameCount_ = 0;
}
