#include "engine/NttBackend.h"

#include "core/ActivityLog.h"
#include "engine/EncoderInput.h"
#include "engine/JobFolder.h"
#include "engine/JobFormats.h"
#include "engine/RunOptions.h"
#include "platform/EncoderProcess.h"
#include "platform/PathHelpers.h"

#include <QFile>

#include <algorithm>

QString NttBackend::program() const
{
    return options_.nttPath;
}

QString NttBackend::preparingLine() const
{
    return QStringLiteral("Removing WAV header for NTT encoder");
}

bool NttBackend::prepareInput(EncoderInput& input, const QString& wav, bool ownWav, const JobFolder& folder) const
{
    return input.prepareNtt(wav, ownWav, options_.channelCount, folder);
}

std::variant<EncoderBackend::Command, QString> NttBackend::command(const Job& job, const ActivityLog& log) const
{
    log.writeLog(QStringLiteral("Setting up command string for NTT encoder"));
    const JobFormats::NttCommand command = JobFormats::nttCommand(options_.nttPath, job.entry, job.input.path(),
        job.output, options_, job.fromMp3);
    return Command{options_.nttPath, command.arguments, command.pathArguments, command.line,
        QStringLiteral("Launching NTT encoder")};
}

// The encoder leaves its readme beside the file it read, which is in the
// entry's own folder; a readme of the user's is never touched. A decoded
// MP3's WAV may have become the input itself: it goes with the decode's
// clean-up.
void NttBackend::cleanUp(const Job& job) const
{
    if (!job.folder.path().isEmpty())
        QFile::remove(job.folder.path() + QStringLiteral("/readmetv.txt"));
    if (!job.input.path().isEmpty() && !job.fromMp3)
        PathHelpers::deleteFileRetry(job.input.path());
}
