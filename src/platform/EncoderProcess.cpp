#include "platform/EncoderProcess.h"

#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sched.h>
#include <sys/resource.h>

namespace {
void lowerPriority()
{
    sched_param parameters{};
    if (sched_setscheduler(0, SCHED_IDLE, &parameters) != 0)
        setpriority(PRIO_PROCESS, 0, 19);
}
}

EncoderProcess::EncoderProcess(QObject* parent) : QObject(parent)
{
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.setInputChannelMode(QProcess::ForwardedInputChannel);
    connect(&process_, &QProcess::finished, this, &EncoderProcess::ended);
}

EncoderProcess::~EncoderProcess()
{
    kill();
}

bool EncoderProcess::isWindowsExecutable(const QString& program)
{
    QFile file;
    return RegularFile::open(file, program, QIODevice::ReadOnly) && file.read(2) == "MZ";
}

QString EncoderProcess::toWinePath(const QString& path)
{
    return QStringLiteral("Z:") + QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

bool EncoderProcess::start(const QString& program, QStringList arguments, const QList<int>& pathArguments, bool idle)
{
    error_.clear();
    if (!QFileInfo(program).isFile()) {
        error_ = QStringLiteral("File not found");
        return false;
    }
    QString executable = program;
    if (isWindowsExecutable(program)) {
        for (int index : pathArguments)
            arguments[index] = toWinePath(arguments[index]);
        arguments.prepend(toWinePath(program));
        executable = QStandardPaths::findExecutable(QStringLiteral("wine"));
        if (executable.isEmpty()) {
            error_ = QStringLiteral("wine is needed to run ") + program + QStringLiteral(" but was not found");
            return false;
        }
    }
    process_.setProgram(executable);
    process_.setArguments(arguments);
    process_.setChildProcessModifier(idle ? lowerPriority : std::function<void()>());
    process_.start();
    if (!process_.waitForStarted()) {
        error_ = process_.errorString();
        return false;
    }
    processId_ = process_.processId();
    return true;
}

bool EncoderProcess::isRunning() const
{
    return process_.state() != QProcess::NotRunning;
}

bool EncoderProcess::endedWithError() const
{
    return process_.state() == QProcess::NotRunning
        && (process_.exitStatus() == QProcess::CrashExit || process_.exitCode() != 0);
}

void EncoderProcess::kill()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    process_.waitForFinished(3000);
}
