#include "engine/SoundVqBackend.h"

#include "core/ActivityLog.h"
#include "engine/EncoderInput.h"
#include "engine/JobFolder.h"
#include "engine/JobFormats.h"
#include "engine/JobState.h"
#include "engine/RunOptions.h"
#include "platform/EncoderProcess.h"
#include "platform/PathHelpers.h"

#include <QFile>

QString SoundVqBackend::program() const
{
    return options_.svqPath;
}

QString SoundVqBackend::preparingLine() const
{
    return QStringLiteral("Writing output script file");
}

bool SoundVqBackend::prepareInput(EncoderInput& input, const QString& wav, bool, const JobFolder& folder) const
{
    return input.prepareSoundVq(wav, folder);
}

std::optional<QString> SoundVqBackend::describe(const Job& job, const ActivityLog&, QString&) const
{
    const bool wine = EncoderProcess::isWindowsExecutable(options_.svqPath);
    const auto form = [wine](const QString& path) { return wine ? EncoderProcess::toWinePath(path) : path; };
    const QByteArray script = JobFormats::script(job.entry, form(job.input.path()), form(job.output),
        JobFormats::settingsFor(options_, job.state.FromMp3));
    job.state.ScriptPath = job.folder.path() + QStringLiteral("/VQEnc.scr");
    QFile file(job.state.ScriptPath);
    // A fresh folder of the entry's own: no stale script can stand there.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(script) == script.size()
        && file.flush();
    if (written)
        return std::nullopt;
    return QStringLiteral("Cannot write the SoundVQ script '") + job.state.ScriptPath + QStringLiteral("': ")
        + file.errorString();
}

bool SoundVqBackend::start(EncoderProcess& process, const JobState& state, const ActivityLog& log) const
{
    log.WriteLog(QStringLiteral("Launching SVQ encoder"));
    const QStringList arguments = {state.ScriptPath, QStringLiteral("-delete"), QStringLiteral("-nobeep")};
    return process.start(options_.svqPath, arguments, {0}, options_.idle, options_.showEncoder);
}

void SoundVqBackend::cleanUp(const Job& job) const
{
    if (!job.state.ScriptPath.isEmpty())
        PathHelpers::DeleteFileRetry(job.state.ScriptPath);
}
