/*
 * Builds a run's options from the context and the stored settings. It also holds the rules both
 * builders share: the bound on files at once, how the bit rate splits over channels, and which
 * tags an entry keeps.
 */
#include "engine/RunOptions.h"

#include "core/AppContext.h"
#include "core/EncoderChoice.h"
#include "engine/BitrateChoices.h"

#include <QThread>

#include <algorithm>

RunOptions RunOptions::fromSettings(AppContext& context)
{
    const UserSettings& settings = context.settings();
    RunOptions options;
    options.encoder = context.useEncoder;
    options.svqPath = context.svqPath;
    // The program's folder first, then the user's own, which an installed
    // program leaves writable.
    options.nttPath = context.paths().nttEncoderPath();
    options.ownPath = context.paths().ownEncoderPath();
    const int channels = settings.value<Setting::Mono>() ? 1 : 2;
    // Takes the first rate offered for this encoder and channel count, so the offered list must
    // not be empty.
    options.setBitrate(channels, BitrateChoices::offered(options.encoder, channels).first());
    // A stored QualityMode of 0 means high quality; any other value means the other mode.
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
    // With 12 cores and nothing stored, min(12, 8) gives 8. A stored 40 is clamped to 16, and a
    // stored 0 is raised to 1.
    return std::clamp(settings.stored<Setting::ConcurrentFiles>().value_or(cores), 1, kMostFiles);
}

void RunOptions::setBitrate(int channels, int kbps)
{
    channelCount = quint8(channels);
    // Stereo halves the total: 96 kbps gives 48 per channel. Mono keeps the whole rate.
    channelBitrate = quint8(channels == 2 ? kbps / 2 : kbps);
}

BatchEntry RunOptions::entry(const QString& path, const QString& title, const QString& artist,
    const QString& copyright, const QString& comment) const
{
    const bool everyTag = EncoderChoice::writesEveryTag(encoder);
    return {path, title, everyTag ? artist : QString(), everyTag ? copyright : QString(), comment};
}
