#include "engine/TempFolder.h"

#include "platform/Paths.h"
#include "platform/SettingsStore.h"

namespace TempFolder {

QString GetTempFolder(const SettingsStore& settings)
{
    const QString settingsSection = QStringLiteral("Settings");
    const double location = settings.getNumber(settingsSection, QStringLiteral("TempDirLoc"), 0);
    if (location == 1)
        return Paths::systemTempFolder();
    if (location == 2)
        return settings.get(settingsSection, QStringLiteral("TempSpecLoc"));
    return QString();
}

}
