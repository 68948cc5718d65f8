#pragma once

#include <QtGlobal>

// Where temporary WAV files go, as the options chose it. The numbers are the
// ones the settings file stores.
enum class TempFolderPlace : quint8 {
    BesideSource = 0,
    System = 1,
    // The folder the user named.
    Chosen = 2,
};
