#include "engine/TempFolder.h"

#include "platform/LocaleText.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"

namespace TempFolder {

QString GetTempFolder(const SettingsStore& settings)
{
    const QString settingsSection = QStringLiteral("Settings");
    const double location = LocaleText::ToNumber(settings.get(settingsSection, QStringLiteral("TempDirLoc"), 0), 0);
    if (location == 1)
        return Paths::systemTempFolder();
    if (location == 2)
        return settings.get(settingsSection, QStringLiteral("TempSpecLoc"));
    return QString();
}

}
