#include "engine/DecodeStage.h"

#include "core/AppContext.h"
#include "core/Product.h"
#include "engine/EngineHost.h"
#include "engine/NttInput.h"
#include "engine/StatusWindow.h"
#include "engine/TemporaryFiles.h"
#include "engine/WavHeaderStrip.h"
#include "platform/DialogSeam.h"
#include "platform/Mp3Decoder.h"
#include "platform/PathHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace {
constexpr int kDecodingTickMs = 2000;
}

DecodeStage::DecodeStage(AppContext& context, EngineHost& host, QTimer& tmrDecoding, TemporaryFiles& temporaries)
    : context_(context), host_(host), tmrDecoding_(tmrDecoding), temporaries_(temporaries), decoder_(std::make_unique<Mp3Decoder>())
{
    QObject::connect(decoder_.get(), &Mp3Decoder::progress, decoder_.get(), [this](qint32 frame) { onProgress(frame); });
    QObject::connect(decoder_.get(), &Mp3Decoder::done, decoder_.get(), [this] {
        context_.batch.DecodingInProgress = false;
        if (onDone_)
            onDone_();
    });
}

DecodeStage::~DecodeStage() = default;

QString DecodeStage::temporaryWavPath(const QString& mp3Path, const QString& tempFolder)
{
    const QString wavName = PathHelpers::StripExtension(mp3Path) + QStringLiteral(".wav");
    QString path = wavName;
    if (!tempFolder.isEmpty()) {
        const QString separator = tempFolder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
        path = tempFolder + separator + PathHelpers::FileNameOf(wavName);
    }
    // The header strip for the NTT encoder needs the ".raw" name free as well.
    const auto taken = [](const QString& candidate) {
        return QFileInfo::exists(candidate) || QFileInfo::exists(WavHeaderStrip::rawPathFor(candidate));
    };
    const QString stem = PathHelpers::StripExtension(path);
    for (int n = 1; taken(path); ++n)
        path = stem + QStringLiteral(" (tolvane ") + QString::number(n) + QStringLiteral(").wav");
    return path;
}

QString DecodeStage::DecodeToWav(const QString& mp3Path)
{
    context_.log().WriteLog(QStringLiteral("Converting to WAV: '") + mp3Path + QStringLiteral("'"));
    const QString wavPath = temporaryWavPath(mp3Path, context_.tempFolder);
    // Straight to what the NTT encoder reads; the SoundVQ script declares
    // the same channels.
    decoder_->forceFormat(NttInput::kSampleRate, context_.batch.ChannelCount);
    if (decoder_->open(mp3Path, wavPath) != 0) {
        refuse();
    } else {
        temporaries_.add(wavPath);
        showStatus(mp3Path);
        if (!decoder_->start()) {
            context_.log().WriteLog(QStringLiteral("Decoder returned 0 status after decode..... whhhhyyyy?"));
            DialogSeam::message(host_.dialogOwner(), QStringLiteral("Error decoding"),
                QStringLiteral("Error decoding MP3...  maybe disk full?"), DialogSeam::Icon::Information);
            decoder_->close();
            QFile::remove(wavPath);
            refuse();
        }
    }
    context_.batch.WorkPath = wavPath;
    context_.batch.DecodingInProgress = true;
    tmrDecoding_.start(kDecodingTickMs);
    return wavPath;
}

void DecodeStage::refuse()
{
    context_.log().WriteLog(QStringLiteral("Decoder refused to start"));
    context_.messages().AddMessage(QStringLiteral("Could not decode MP3 to WAV file..  Temp folder full?  (it is ")
            + QStringLiteral("settable in the options)"),
        true);
    host_.setRowStatus(context_.batch.CurrentIndex, QueueRow::Status::Red);
}

void DecodeStage::showStatus(const QString& mp3Path)
{
    const qint32 frames = decoder_->frameCount();
    StatusWindow& status = host_.statusWindow();
    status.pgbProgress->setVisible(true);
    status.pgbProgress->setRange(0, frames);
    status.pgbProgress->setValue(0);
    decoder_->setStep(frames / 100.0);
    status.setWindowTitle(QStringLiteral("Decoding..."));
    status.lblStatus->setText(QStringLiteral("Decoding '") + mp3Path + QStringLiteral("' to WAV"));
    status.lblStatusText->clear();
    status.show();
    status.repaint();
}

void DecodeStage::onProgress(qint32 frame)
{
    // Progress queued before the end of a decode is of no interest after it.
    if (!context_.batch.DecodingInProgress)
        return;
    if (context_.cancelRequested)
        abort();
    StatusWindow& status = host_.statusWindow();
    if (frame <= status.pgbProgress->maximum())
        status.pgbProgress->setValue(frame);
    status.lblStatusText->setText(QStringLiteral("Decoding frame ") + QString::number(frame) + QStringLiteral(" of ")
        + QString::number(decoder_->frameCount()));
}

void DecodeStage::abort()
{
    decoder_->stop();
    decoder_->close();
    // The decode is over: the progress already queued must not abort again.
    context_.batch.DecodingInProgress = false;
    const QString temporary = context_.batch.entries.entry(context_.batch.CurrentIndex).FileName;
    QString reason;
    if (!QFile::exists(temporary) || PathHelpers::DeleteFileRetry(temporary, &reason))
        return;
    DialogSeam::message(host_.dialogOwner(), Product::kName,
        QStringLiteral("Error:  couldn't delete temp wave file after cancel.  Please delete this ")
            + QStringLiteral("file manually.  Reason: ") + reason,
        DialogSeam::Icon::None);
}

bool DecodeStage::discardFailedDecode()
{
    const QString reason = decoder_->failure();
    if (reason.isEmpty())
        return false;
    context_.log().WriteLog(QStringLiteral("Decoder stopped before the end of the MP3: ") + reason);
    DialogSeam::message(host_.dialogOwner(), QStringLiteral("Error decoding"),
        QStringLiteral("Error decoding MP3...  maybe disk full?"), DialogSeam::Icon::Information);
    PathHelpers::DeleteFileRetry(context_.batch.WorkPath);
    return true;
}

bool DecodeStage::decoderIdle() const
{
    return decoder_->runningStatus() == 0;
}

void DecodeStage::closeDecoder()
{
    decoder_->close();
}
