#pragma once

#include "core/Version.h"

#include <QString>

// Fixed texts and configuration values of the product.
namespace Product {

inline const QString kName = QStringLiteral("Tolvane");
inline const QString kVersion = QStringLiteral(TOLVANE_VERSION);
inline const QString kSupportEmail = QStringLiteral("support@brellis.example");
// The advert network whose click-through links open in the user's browser.
inline const QString kAdNetworkDomain = QStringLiteral("adnet.brellis.example");
// The file dialog's filter for locating the SoundVQ batch encoder; Linux
// dialogs match names by case, so its usual spellings are all listed.
inline const QString kSvqFileFilter = QStringLiteral("SoundVQ Encoder|svqbatch.exe;SVQbatch.exe;SVQBATCH.EXE");

}
