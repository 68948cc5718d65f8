#include "engine/RunOptions.h"

#include "core/AppContext.h"
#include "core/EncoderChoice.h"

#include <QThread>

#include <algorithm>

RunOptions RunOptions::capture(AppContext& context)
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
    options.channelCount = context.batch.ChannelCount;
    options.channelBitrate = context.batch.ChannelBitrate;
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
