// aupdate: started by Tolvane with no arguments after it has downloaded an
// update. Reads the program to replace and its replacement from Tolvane's
// settings, waits for the old program to end, puts the new one in its place
// and starts it. Whatever fails, the old program file stays as it was.

#include "OldProgramWatch.h"
#include "ProgramSwap.h"
#include "platform/SettingsStore.h"
#include "platform/UserSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

namespace {
constexpr std::chrono::seconds kWaitForOldProgram{60};

int refuse(const QString& reason)
{
    QTextStream(stderr) << "aupdate: " << reason << '\n';
    return 1;
}
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    SettingsStore store;
    const UserSettings settings(store);
    const QString appPath = settings.value<Setting::UpdateOldProgram>();
    const QString newAppPath = settings.value<Setting::UpdateNewProgram>();
    if (appPath.isEmpty() || newAppPath.isEmpty())
        return refuse(QStringLiteral("no update is waiting to be installed"));
    if (!OldProgramWatch(appPath).waitUntilEnded(kWaitForOldProgram))
        return refuse(QStringLiteral("%1 is still running").arg(appPath));
    ProgramSwap swap(appPath, newAppPath);
    if (!swap.replace())
        return refuse(swap.error());
    if (!QProcess::startDetached(appPath, {}, QFileInfo(appPath).absolutePath()))
        return refuse(QStringLiteral("cannot start %1").arg(appPath));
    return 0;
}
