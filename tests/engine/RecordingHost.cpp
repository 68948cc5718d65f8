#include "RecordingHost.h"

#include "EngineFixture.h"

#include "core/AppContext.h"
#include "engine/BatchDriver.h"
#include "engine/RunOptions.h"


void RecordingHost::message(const QString& caption, const QString& text, MessageIcon)
{
    boxes << caption + ": " + text;
}

void RecordingHost::showRunProgress(const RunProgress& progress)
{
    mostAtOnce = std::max(mostAtOnce, int(progress.files.size()));
}

QString RecordingHost::run(AppContext& context, const QStringList& sources, RecordingHost& host,
    const QMap<int, QString>& titles, int timeoutMs)
{
    BatchArray& entries = context.batch.entries;
    entries.clear();
    for (int i = 0; i < sources.size(); ++i) {
        entries.entry(i + 1).FileName = sources[i];
        entries.entry(i + 1).Title = titles.value(i + 1);
    }
    BatchDriver driver(context, host);
    host.driver = &driver;
    driver.start(RunOptions::capture(context));
    const bool ended = EngineFixture::driveToEnd(driver, [&host] { return host.ended; }, timeoutMs);
    host.driver = nullptr;
    return ended ? context.messages().take() : QString();
}
