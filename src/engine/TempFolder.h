#pragma once

#include <QString>

class SettingsStore;

namespace TempFolder {

// The folder for temporary WAV files as the options chose it; empty means
// beside the source file.
QString GetTempFolder(const SettingsStore& settings);

}
