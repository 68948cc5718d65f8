/*
 * Turns the stored folder choice into a path: the system's temporary folder, the folder the user
 * chose, or empty for beside the source.
 */
#include "engine/TempFolder.h"

#include "platform/Paths.h"
#include "platform/UserSettings.h"

namespace TempFolder {

QString chosenTempFolder(const UserSettings& settings)
{
    switch (settings.value<Setting::TempFolderChoice>()) {
    case TempFolderPlace::System:
        return Paths::systemTempFolder();
    case TempFolderPlace::Chosen:
        return settings.value<Setting::ChosenTempFolder>();
    case TempFolderPlace::BesideSource:
        break;
    }
    // BesideSource, like any value the switch does not match, gives an empty path.
    return QString();
}

}
