#include "engine/RunOptions.h"

#include "core/AppContext.h"

#include <QThread>

#include <algorithm>

RunOptions RunOptions::capture(AppContext& context)
{
    const UserSettings& settings = context.settings();
    RunOptions options;
    options.encoder = context.useEncoder;
    options.svqPath = context.svqPath;
    // The program's folder first, then the user's own, which an installed
    // program leaves writable.
    options.nttPath = context.paths().nttEncoderPath();
    options.ownPath = context.paths().ownEncoderPath();
    options.channelCount = context.batch.ChannelCount;
    options.channelBitrate = context.batch.ChannelBitrate;
    options.highQuality = settings.value<Setting::QualityMode>() == 0;
    options.skipExisting = settings.value<Setting::SkipExisting>();
    options.idle = settings.value<Setting::IdleProcess>();
    options.showEncoder = settings.value<Setting::ShowEncoder>();
    options.tempFolder = context.tempFolder;
    options.concurrentFiles = concurrentFilesSetting(settings);
    return options;
}

int RunOptions::concurrentFilesSetting(const UserSettings& settings)
{
    const int cores = std::min(QThread::idealThreadCount(), kDefaultMostFiles);
    return std::clamp(settings.stored<Setting::ConcurrentFiles>().value_or(cores), 1, kMostFiles);
}
