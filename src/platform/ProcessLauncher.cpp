/*
 * Starts the program detached, with the program's own folder as working directory.
 */
#include "platform/ProcessLauncher.h"

#include <QFileInfo>
#include <QProcess>

bool ProcessLauncher::startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath());
}
