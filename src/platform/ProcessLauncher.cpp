#include "platform/ProcessLauncher.h"

#include <QFileInfo>
#include <QProcess>

bool ProcessLauncher::recording_ = false;
QList<ProcessLauncher::Started> ProcessLauncher::started_;

bool ProcessLauncher::startDetached(const QString& program, const QStringList& arguments)
{
    if (recording_) {
        started_.append({program, arguments});
        return true;
    }
    return QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath());
}

void ProcessLauncher::beginRecording()
{
    recording_ = true;
    started_.clear();
}

void ProcessLauncher::endRecording()
{
    recording_ = false;
    started_.clear();
}

const QList<ProcessLauncher::Started>& ProcessLauncher::started()
{
    return started_;
}
