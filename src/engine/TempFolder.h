#pragma once

#include <QString>

class UserSettings;

namespace TempFolder {

// The folder for temporary WAV files as the options chose it; empty means
// beside the source file.
QString chosenTempFolder(const UserSettings& settings);

}
