/*
 * Runs the SoundVQ encoder through a script file. The constructor checks once whether an X display
 * is usable, and that decides whether progress is read from window titles or a note says it is
 * estimated. command writes VQEnc.scr into the job's folder and launches the encoder on it. When
 * the program is a Windows executable, every path in the script is turned into its Wine form.
 * cleanUp removes the script if it is still there.
 */
#include "engine/SoundVqBackend.h"

#include "core/ActivityLog.h"
#include "engine/EncoderInput.h"
#include "engine/JobFolder.h"
#include "engine/JobFormats.h"
#include "engine/RunOptions.h"
#include "platform/EncoderProcess.h"
#include "platform/PathHelpers.h"
#include "platform/XDisplay.h"

#include <QFile>

SoundVqBackend::SoundVqBackend(const RunOptions& options)
    : EncoderBackend(options), titlesReadable_(XDisplay().usable())
{
}

QString SoundVqBackend::progressNote() const
{
    if (titlesReadable_)
        return QString();
    return QStringLiteral("No X display: the SoundVQ encoder's progress, which its window title tells, is estimated ")
        + QStringLiteral("from the size of its output");
}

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

namespace {
QString scriptPath(const JobFolder& folder)
{
    return folder.path() + QStringLiteral("/VQEnc.scr");
}
}

std::variant<EncoderBackend::Command, QString> SoundVqBackend::command(const Job& job, const ActivityLog&) const
{
    const bool wine = EncoderProcess::isWindowsExecutable(options_.svqPath);
    // A native encoder gets the paths as they are; only a program run under Wine needs them
    // converted.
    const auto form = [wine](const QString& path) { return wine ? EncoderProcess::toWinePath(path) : path; };
    const QByteArray script = JobFormats::script(job.entry, form(job.input.path()), form(job.output),
        options_, job.fromMp3);
    const QString path = scriptPath(job.folder);
    QFile file(path);
    // A fresh folder of the entry's own: no stale script can stand there.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(script) == script.size()
        && file.flush();
    // The error names the script's path and the file's own error text; no process is started.
    if (!written)
        return QStringLiteral("Cannot write the SoundVQ script '") + path + QStringLiteral("': ") + file.errorString();
    return Command{options_.svqPath, {path, QStringLiteral("-delete"), QStringLiteral("-nobeep")}, {0}, QString(),
        QStringLiteral("Launching SVQ encoder")};
}

void SoundVqBackend::cleanUp(const Job& job) const
{
    const QString path = scriptPath(job.folder);
    // Only an existing script is deleted, so a job that failed before writing one does nothing
    // here.
    if (QFile::exists(path))
        PathHelpers::deleteFileRetry(path);
}
