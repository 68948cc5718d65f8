#include "engine/RunOptions.h"

#include "core/AppContext.h"
#include "core/EncoderChoice.h"
#include "engine/BitrateChoices.h"

#include <QThread>

#include <algorithm>

RunOptions RunOptions::fromSettings(AppContext& context)
{
    const auto number = [&context](const char* key, double fallback) {
        return context.settings().getNumber(QStringLiteral("Settings"), QLatin1String(key), fallback);
    };
    RunOptions options;
    options.encoder = EncoderChoice::known(context.useEncoder);
    options.svqPath = context.svqPath;
    // The program's folder first, then the user's own, which an installed
    // program leaves writable.
    options.nttPath = context.paths().nttEncoderPath();
    options.ownPath = context.paths().ownEncoderPath();
    const int channels = number("StereoMono", 0) == 1 ? 1 : 2;
    options.setBitrate(channels, BitrateChoices::offered(options.encoder, channels).first());
    options.highQuality = number("QualMode", 0) == 0;
    options.skipExisting = number("SkipIfVQF", 1) == 1;
    options.idle = number("IdleProcess", 1) == 1;
    options.showEncoder = number("ShowEncoder", 0) == 1;
    options.tempFolder = context.tempFolder;
    options.concurrentFiles = concurrentFilesSetting(context.settings());
    return options;
}

int RunOptions::concurrentFilesSetting(const SettingsStore& settings)
{
    const int cores = std::min(QThread::idealThreadCount(), kDefaultMostFiles);
    const double chosen = settings.getNumber(QStringLiteral("Settings"), QStringLiteral("ConcurrentFiles"), cores);
    return std::clamp(int(chosen), 1, kMostFiles);
}

void RunOptions::setBitrate(int channels, int kbps)
{
    channelCount = quint8(channels);
    channelBitrate = quint8(channels == 2 ? kbps / 2 : kbps);
}

BatchEntry RunOptions::entry(const QString& path, const QString& title, const QString& artist,
    const QString& copyright, const QString& comment) const
{
    const bool everyTag = EncoderChoice::writesEveryTag(encoder);
    return {path, title, everyTag ? artist : QString(), everyTag ? copyright : QString(), comment};
}
