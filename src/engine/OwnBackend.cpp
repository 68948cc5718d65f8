#include "engine/OwnBackend.h"

#include "core/ActivityLog.h"
#include "engine/EncoderInput.h"
#include "engine/JobFormats.h"
#include "engine/JobState.h"
#include "engine/RunOptions.h"
#include "platform/EncoderProcess.h"

QString OwnBackend::program() const
{
    return options_.ownPath;
}

QString OwnBackend::preparingLine() const
{
    return QStringLiteral("Reading WAV for Tolvane's own encoder");
}

bool OwnBackend::prepareInput(EncoderInput& input, const QString& wav, bool, const JobFolder&) const
{
    return input.prepareOwn(wav);
}

std::optional<QString> OwnBackend::describe(const Job& job, const ActivityLog&, QString& commandLine) const
{
    job.state.OwnArguments = JobFormats::ownArguments(job.entry, job.input.path(), job.output,
        JobFormats::settingsFor(options_, job.state.FromMp3));
    commandLine = options_.ownPath;
    for (const QString& argument : job.state.OwnArguments)
        commandLine += QStringLiteral(" \"") + argument + QLatin1Char('"');
    return std::nullopt;
}

bool OwnBackend::start(EncoderProcess& process, const JobState& state, const ActivityLog& log) const
{
    log.WriteLog(QStringLiteral("Launching Tolvane's own encoder"));
    process.keepOutput();
    const bool started = process.start(options_.ownPath, state.OwnArguments, {}, options_.idle, options_.showEncoder);
    if (!started)
        log.WriteLog(QStringLiteral("Error when launching encoder: ") + process.errorDescription());
    return started;
}

// Asked to end, it removes its partial output itself.
void OwnBackend::stop(EncoderProcess& process) const
{
    process.terminate();
}
