#include "platform/EncoderProcess.h"

#include "platform/EncoderWindows.h"
#include "platform/ProcessGroup.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// An encoder asked to end only removes its partial output.
constexpr int kTerminateWaitMs = 3000;
constexpr int kErrorBytesKept = 4096;

void lowerPriority()
{
    sched_param parameters{};
    if (sched_setscheduler(0, SCHED_IDLE, &parameters) != 0)
        setpriority(PRIO_PROCESS, 0, 19);
}

// Its own group, so that a kill also reaches what the encoder started; and
// it dies with Tolvane, so that no encoder writes on after a crash.
void ownGroup(pid_t parent)
{
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
}

// Wine reads file names and arguments in the locale's character set and gives
// a Windows program the locale's code page; only a UTF-8 locale maps every
// name, and C.UTF-8 (always present) gives Windows-1252, which the script is
// written in. A prefix wine has never set up must not stop the first encode
// on the offer to install its .NET and browser parts, a crashing encoder must
// end instead of waiting in wine's crash debugger, and wine's debug output
// does not belong in ours.
QProcessEnvironment wineEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Wine lets a later entry win, so the user's own overrides go last.
    QString overrides = QStringLiteral("mscoree,mshtml=;winedbg.exe=d");
    const QString userOverrides = environment.value(QStringLiteral("WINEDLLOVERRIDES"));
    if (!userOverrides.isEmpty())
        overrides += QLatin1Char(';') + userOverrides;
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"), overrides);
    if (!environment.contains(QStringLiteral("WINEDEBUG")))
        environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    return environment;
}

// Wine's start passes the exit code back with /wait, and with /b the output
// stays ours. Minimised from the start the window never shows nor takes the
// focus; starting through it costs about a tenth of a second more, so only where
// there is a display to keep clear.
QStringList wineArguments(const QString& program, const QStringList& arguments, bool showWindow)
{
    QStringList launch;
    if (!showWindow && !qEnvironmentVariableIsEmpty("DISPLAY"))
        launch = {QStringLiteral("start"), QStringLiteral("/b"), QStringLiteral("/min"), QStringLiteral("/wait")};
    return launch + QStringList{EncoderProcess::toWinePath(program)} + arguments;
}
}

EncoderProcess::EncoderProcess(QObject* parent) : QObject(parent)
{
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.setInputChannelMode(QProcess::ForwardedInputChannel);
    // What the encoder started and left running could still change its
    // output after it has been judged.
    connect(&process_, &QProcess::finished, this, [this] { ProcessGroup(processId_).killLeftBehind(); });
    // An ended encoder's number may soon be another program's.
    connect(&process_, &QProcess::finished, this, [this] { windows_.reset(); });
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

void EncoderProcess::keepOutput()
{
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setInputChannelMode(QProcess::ManagedInputChannel);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &EncoderProcess::readOutput);
    connect(&process_, &QProcess::readyReadStandardError, this, &EncoderProcess::readErrors);
}

void EncoderProcess::readOutput()
{
    process_.setReadChannel(QProcess::StandardOutput);
    while (process_.canReadLine())
        emit outputLine(process_.readLine().trimmed());
}

void EncoderProcess::readErrors()
{
    errors_ = (errors_ + process_.readAllStandardError()).right(kErrorBytesKept);
}

QString EncoderProcess::errorLine() const
{
    const QList<QByteArray> lines = errors_.trimmed().split('\n');
    return QString::fromLocal8Bit(lines.last().trimmed());
}

QString EncoderProcess::toWinePath(const QString& path)
{
    return QStringLiteral("Z:") + QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

bool EncoderProcess::start(const QString& program, QStringList arguments, const QList<int>& pathArguments, bool idle,
    bool showWindow)
{
    error_.clear();
    if (!QFileInfo(program).isFile()) {
        error_ = QStringLiteral("File not found");
        return false;
    }
    QString executable = program;
    process_.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    if (isWindowsExecutable(program)) {
        for (int index : pathArguments)
            arguments[index] = toWinePath(arguments[index]);
        arguments = wineArguments(program, arguments, showWindow);
        executable = QStandardPaths::findExecutable(QStringLiteral("wine"));
        if (executable.isEmpty()) {
            error_ = QStringLiteral("wine is needed to run ") + program + QStringLiteral(" but was not found");
            return false;
        }
        process_.setProcessEnvironment(wineEnvironment());
    }
    process_.setProgram(executable);
    process_.setArguments(arguments);
    const pid_t parent = getpid();
    process_.setChildProcessModifier([parent, idle] {
        ownGroup(parent);
        if (idle)
            lowerPriority();
    });
    windows_ = std::make_unique<EncoderWindows>(showWindow);
    process_.start();
    if (!process_.waitForStarted()) {
        error_ = process_.errorString();
        return false;
    }
    processId_ = process_.processId();
    windows_->follow(processId_);
    return true;
}

void EncoderProcess::enforceWindowState()
{
    if (windows_ && isRunning())
        windows_->enforce();
}

bool EncoderProcess::isRunning() const
{
    return process_.state() != QProcess::NotRunning;
}

bool EncoderProcess::endedWithError() const
{
    return endedBySignal() || (process_.state() == QProcess::NotRunning && process_.exitCode() != 0);
}

bool EncoderProcess::endedBySignal() const
{
    return process_.state() == QProcess::NotRunning && process_.exitStatus() == QProcess::CrashExit;
}

int EncoderProcess::exitCode() const
{
    return process_.exitCode();
}

// The whole group: a Windows program run through wine may have started
// programs of its own that outlive a kill of its process alone. Only while
// the encoder lives, as its group's number is then nobody else's.
void EncoderProcess::kill()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    ProcessGroup(processId_).kill();
    process_.kill();
    process_.waitForFinished(3000);
}

void EncoderProcess::terminate()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(processId_), SIGTERM);
    if (!process_.waitForFinished(kTerminateWaitMs))
        kill();
}
