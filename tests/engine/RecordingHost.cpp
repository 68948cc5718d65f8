/*
 * Records what a windowless run reports into the host's public fields, and drives such a run: run
 * builds one entry per source, starts a driver bound to the host, and polls until runEnded sets
 * ended.
 */
#include "RecordingHost.h"

#include "core/AppContext.h"
#include "engine/BatchDriver.h"
#include "engine/RunOptions.h"

#include <QTest>

void RecordingHost::message(const QString& caption, const QString& text, MessageIcon)
{
    boxes << caption + ": " + text;
}

void RecordingHost::showRunProgress(const RunProgress& progress)
{
    // Keeps the largest file count any single progress report carried, so a test can see how many
    // files ran at once.
    mostAtOnce = std::max(mostAtOnce, int(progress.files.size()));
}

int RecordingHost::filesAt(ConversionStep step) const
{
    return int(std::count(steps.begin(), steps.end(), step));
}

QString RecordingHost::run(AppContext& context, const QStringList& sources, RecordingHost& host,
    const QMap<int, QString>& titles, int timeoutMs)
{
    QList<BatchEntry> entries;
    // Titles are keyed from 1, so the first source takes titles.value(1); a missing key gives an
    // empty title.
    for (int i = 0; i < sources.size(); ++i)
        entries.append({sources[i], titles.value(i + 1), {}, {}, {}});
    BatchDriver driver(context, host);
    host.driver = &driver;
    driver.start(RunOptions::fromSettings(context), entries);
    const bool ended = QTest::qWaitFor([&host] { return host.ended; }, timeoutMs);
    // Cleared before the driver on the stack is destroyed, so the host never keeps a pointer to
    // it.
    host.driver = nullptr;
    return ended ? context.messages().take() : QString();
}
