#pragma once

#include <QString>

// Fixed texts and configuration values of the product.
namespace Product {

inline const QString kName = QStringLiteral("Tolvane");
inline const QString kVersion = QStringLiteral("0.4");
inline const QString kSupportEmail = QStringLiteral("support@brellis.example");
// The advert network whose click-through links open in the user's browser.
inline const QString kAdNetworkDomain = QStringLiteral("adnet.brellis.example");

}
