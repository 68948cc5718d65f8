/*
 * Drives an Mp3Decoder for one file. start forces the output to the encoder's rate and the run's
 * channels, then opens and starts the decode, and reports any refusal. The decoder's progress
 * signal updates the percentage and, in a one-file run, the status window. Its done signal clears
 * the decoding flag and calls the setOnDone callback, after which discardFailedDecode decides
 * whether the WAV may be encoded.
 */
#include "engine/DecodeStage.h"

#include "core/ActivityLog.h"
#include "core/Product.h"
#include "engine/EncoderInput.h"
#include "engine/EngineHost.h"
#include "engine/EntryMessages.h"
#include "engine/FileMessages.h"
#include "platform/MessageIcon.h"
#include "platform/Mp3Decoder.h"
#include "platform/PathHelpers.h"

#include <QFile>

#include <algorithm>

namespace {
// The whole line, with the system's reason after it where it gave one.
QString couldNotDecode(const QString& reason)
{
    const QString text = QStringLiteral("Could not decode MP3 to WAV file..  Temp folder full?  (it is ")
        + QStringLiteral("settable in the options)");
    return reason.isEmpty() ? text : text + QStringLiteral("  Reason: ") + reason;
}
}

DecodeStage::DecodeStage(const ActivityLog& log, EngineHost& host, EntryMessages& messages, int channels,
    bool statusWindow)
    : log_(log), host_(host), messages_(messages), channels_(channels), statusWindow_(statusWindow),
      decoder_(std::make_unique<Mp3Decoder>())
{
    // Both connections use the decoder as their context, so they are dropped when decoder_ is
    // destroyed with this stage.
    QObject::connect(decoder_.get(), &Mp3Decoder::progress, decoder_.get(), [this](qint32 frame) { onProgress(frame); });
    QObject::connect(decoder_.get(), &Mp3Decoder::done, decoder_.get(), [this] {
        // Cleared before the callback runs, so progress still queued behind the done signal is
        // ignored.
        decoding_ = false;
        if (onDone_)
            onDone_();
    });
}

DecodeStage::~DecodeStage() = default;

bool DecodeStage::start(const QString& mp3Path, const QString& wavPath)
{
    log_.writeLog(QStringLiteral("Converting to WAV: '") + mp3Path + QStringLiteral("'"));
    wavPath_ = wavPath;
    // Straight to what the NTT encoder reads; the SoundVQ script declares
    // the same channels.
    decoder_->forceFormat(EncoderInput::kSampleRate, channels_);
    // Any non-zero result is refused; only for 4 is the decoder's failure text passed on as the
    // cause.
    const int opened = decoder_->open(mp3Path, wavPath);
    if (opened != 0) {
        refuse(mp3Path, opened == 4 ? decoder_->failure() : QString());
        return false;
    }
    showStatus(mp3Path);
    // The decoder opened but would not start: it is closed before its begun WAV is removed, and
    // the refusal carries no cause.
    if (!decoder_->start()) {
        log_.writeLog(QStringLiteral("Decoder returned 0 status after decode..... whhhhyyyy?"));
        messages_.box(QStringLiteral("Error decoding"), QStringLiteral("Error decoding MP3...  maybe disk full?"),
            MessageIcon::Information);
        decoder_->close();
        QFile::remove(wavPath);
        refuse(mp3Path, QString());
        return false;
    }
    decoding_ = true;
    return true;
}

// One line about the MP3, with the cause where the system gave one.
void DecodeStage::refuse(const QString& mp3Path, const QString& cause)
{
    log_.writeLog(QStringLiteral("Decoder refused to start") + (cause.isEmpty() ? QString() : QStringLiteral(": ") + cause));
    messages_.add(FileMessages::about(mp3Path, couldNotDecode(cause)));
}

void DecodeStage::showStatus(const QString& mp3Path)
{
    const qint32 frames = decoder_->frameCount();
    // setStep gets a hundredth of the frame count, e.g. 25000 frames give 250.0.
    decoder_->setStep(frames / 100.0);
    if (!statusWindow_)
        return;
    // frames becomes status_.maximum, which onProgress checks each frame against; the value starts
    // at 0.
    status_ = {QStringLiteral("Decoding..."), QStringLiteral("Decoding '") + mp3Path + QStringLiteral("' to WAV"),
        QString(), true, frames, 0};
    host_.showStatus(status_);
}

void DecodeStage::onProgress(qint32 frame)
{
    // Progress queued before the end of a decode is of no interest after it.
    if (!decoding_)
        return;
    // A zero frame count leaves the percentage as it was, and the qint64 product cannot overflow:
    // frame 12500 of 25000 gives 50, and a frame past the count still gives 100.
    if (decoder_->frameCount() > 0)
        percent_ = std::min(100, int(qint64(frame) * 100 / decoder_->frameCount()));
    if (!statusWindow_)
        return;
    // A frame beyond the maximum leaves the bar where it was, while the text still names that
    // frame.
    if (frame <= status_.maximum)
        status_.value = frame;
    status_.detail = QStringLiteral("Decoding frame ") + QString::number(frame) + QStringLiteral(" of ")
        + QString::number(decoder_->frameCount());
    host_.showStatus(status_);
}

void DecodeStage::abort()
{
    decoder_->stop();
    decoder_->close();
    // The decode is over: the progress already queued must not abort again.
    decoding_ = false;
    QString reason;
    // Nothing is shown when no decode began, the WAV is already gone or deleting it succeeds; only
    // a failed delete opens a box with its reason.
    if (wavPath_.isEmpty() || !QFile::exists(wavPath_) || PathHelpers::deleteFileRetry(wavPath_, &reason))
        return;
    messages_.box(Product::kName,
        QStringLiteral("Error:  couldn't delete temp wave file after cancel.  Please delete this ")
            + QStringLiteral("file manually.  Reason: ") + reason,
        MessageIcon::None);
}

bool DecodeStage::discardFailedDecode(const QString& mp3Path)
{
    // An empty failure text means the decode reached the end of the MP3, and the WAV stays for
    // encoding.
    const QString reason = decoder_->failure();
    if (reason.isEmpty())
        return false;
    log_.writeLog(QStringLiteral("Decoder stopped before the end of the MP3: ") + reason);
    messages_.box(QStringLiteral("Error decoding"), QStringLiteral("Error decoding MP3...  maybe disk full?"),
        MessageIcon::Information);
    messages_.add(FileMessages::about(mp3Path, couldNotDecode(reason)));
    PathHelpers::deleteFileRetry(wavPath_);
    return true;
}

void DecodeStage::close()
{
    decoder_->close();
    // Progress queued before the close is of no interest after it.
    decoding_ = false;
}
