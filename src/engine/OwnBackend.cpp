/*
 * Fills in the encoder backend for the encoder beside Tolvane. The program comes from
 * options_.ownPath. The WAV goes to EncoderInput::prepareOwn, and the job's arguments come from
 * JobFormats::ownArguments. The command also carries a display line built from the same arguments.
 */
#include "engine/OwnBackend.h"

#include "core/ActivityLog.h"
#include "engine/EncoderInput.h"
#include "engine/JobFormats.h"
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

std::variant<EncoderBackend::Command, QString> OwnBackend::command(const Job& job, const ActivityLog&) const
{
    const QStringList arguments = JobFormats::ownArguments(job.entry, job.input.path(), job.output,
        options_, job.fromMp3);
    QString line = options_.ownPath;
    // Each argument is wrapped in double quotes after a space, so the arguments a and b give:
    // program "a" "b".
    for (const QString& argument : arguments)
        line += QStringLiteral(" \"") + argument + QLatin1Char('"');
    return Command{options_.ownPath, arguments, {}, line, QStringLiteral("Launching Tolvane's own encoder"), true};
}

// Asked to end, it removes its partial output itself.
void OwnBackend::stop(EncoderProcess& process) const
{
    process.terminate();
}
