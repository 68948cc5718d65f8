/*
 * Prepares a WAV for the NTT encoder and later undoes that preparation. A WAV already holding
 * 16-bit PCM at the encoder's rate and the batch's channel count has its header stripped by
 * WavHeaderStrip. Any other WAV is converted into a new ".raw" file that starts with zero bytes in
 * place of the header. release takes the input that prepare returned and gives back the WAV's
 * path, either by deleting the conversion or by restoring the stripped header. Failures are
 * reported to both the log and the message window, and prepare returns an empty string.
 */
#include "engine/NttInput.h"

#include "core/AppContext.h"
#include "engine/TemporaryFiles.h"
#include "engine/WavHeaderStrip.h"
#include "platform/PathHelpers.h"
#include "platform/Paths.h"
#include "platform/PcmConverter.h"
#include "platform/WavFormat.h"

#include <QFile>

namespace {
QString quotedPath(const QString& path)
{
    return QStringLiteral("'") + path + QStringLiteral("'");
}

// A new file of the WAV's name with ".raw" in the folder, opened for
// writing; never one that already exists.
bool createFree(const QString& folder, const QString& wavPath, QFile& file)
{
    const QString stem = folder + QLatin1Char('/') + PathHelpers::FileNameOf(PathHelpers::StripExtension(wavPath));
    file.setFileName(stem + QStringLiteral(".raw"));
    // A NewOnly open fails when the name is taken; it then tries "song (tolvane 1).raw", "song
    // (tolvane 2).raw" and so on. Any other failure, or more than 1000 taken names, gives up.
    for (int n = 1; !file.open(QIODevice::WriteOnly | QIODevice::NewOnly); ++n) {
        if (!file.exists() || n > 1000)
            return false;
        file.setFileName(stem + QStringLiteral(" (tolvane ") + QString::number(n) + QStringLiteral(").raw"));
    }
    return true;
}
}

NttInput::NttInput(AppContext& context, WavHeaderStrip& strip, TemporaryFiles& temporaries)
    : context_(context), strip_(strip), temporaries_(temporaries)
{
}

QString NttInput::conversionFolder(const QString& tempFolder)
{
    // An empty temporary folder setting means the system's temporary folder.
    return tempFolder.isEmpty() ? Paths::systemTempFolder() : tempFolder;
}

QString NttInput::prepare(const QString& wavPath)
{
    QString reason;
    const std::optional<WavFormat> format = WavFormat::read(wavPath, &reason);
    if (!format) {
        report(QStringLiteral("Cannot read ") + quotedPath(wavPath) + QStringLiteral(" as PCM audio: ") + reason);
        return QString();
    }
    if (format->isCanonical16Bit() && format->sampleRate == kSampleRate
        && format->channels == context_.batch.ChannelCount)
        return strip_.StripWavHeader(wavPath);
    return convert(wavPath, *format);
}

QString NttInput::convert(const QString& wavPath, const WavFormat& format)
{
    const int channels = context_.batch.ChannelCount;
    context_.log().WriteLog(QStringLiteral("Converting ") + quotedPath(wavPath) + QStringLiteral(" to 16-bit ")
        + QString::number(kSampleRate) + QStringLiteral(" Hz ")
        + (channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo")) + QStringLiteral(" for NTT encoder"));
    QFile raw;
    if (!createFree(conversionFolder(context_.tempFolder), wavPath, raw)) {
        report(QStringLiteral("Cannot convert ") + quotedPath(wavPath)
            + QStringLiteral(" for the NTT encoder: no temporary file could be made (") + raw.errorString()
            + QStringLiteral(")"));
        return QString();
    }
    // The file is recorded before anything is written to it, so a start after a crash can remove
    // it.
    temporaries_.add(raw.fileName());
    QString reason;
    // The zero bytes stand where a stripped header would be.
    const bool converted = raw.write(QByteArray(WavHeaderStrip::kHeaderBytes, '\0')) == WavHeaderStrip::kHeaderBytes
        && PcmConverter(kSampleRate, channels).convert(wavPath, format, raw, &reason) && raw.flush();
    raw.close();
    if (!converted) {
        QFile::remove(raw.fileName());
        report(QStringLiteral("Cannot convert ") + quotedPath(wavPath) + QStringLiteral(" for the NTT encoder: ")
            + (reason.isEmpty() ? raw.errorString() : reason));
        return QString();
    }
    convertedPath_ = raw.fileName();
    convertedFrom_ = wavPath;
    return convertedPath_;
}

void NttInput::report(const QString& message)
{
    context_.log().WriteLog(message);
    context_.messages().AddMessage(message, true);
}

QString NttInput::release(const QString& inputPath)
{
    // Only the most recent conversion matches; its WAV is returned once the raw file is deleted.
    if (!convertedPath_.isEmpty() && inputPath == convertedPath_) {
        PathHelpers::DeleteFileRetry(convertedPath_);
        convertedPath_.clear();
        return convertedFrom_;
    }
    // With no stripped header in hand, the input is returned as it is.
    if (strip_.StrippedWavPath().isEmpty())
        return inputPath;
    return strip_.RestoreWavHeader(inputPath);
}
