#include "update/UpdateSettings.h"

#include "platform/SettingsStore.h"

namespace {
const QString kSection = QStringLiteral("Settings");
const QString kDefaultPassword = QStringLiteral("tolvane@brellis");
// The maker's update signing key; its secret half never leaves the maker.
const QString kMakerPublicKey = QStringLiteral("RWQ4Vfe2QBz4xU8mhAwp3Owcu65V2tqYau9qmgKqUqcBeE3VDZWpFHiN");
}

QString UpdateSettings::anonymousPassword() const
{
    return settings_.get(kSection, QStringLiteral("AnonymousFtpPassword"), kDefaultPassword);
}

QString UpdateSettings::publicKey() const
{
    return settings_.get(kSection, QStringLiteral("UpdatePublicKey"), kMakerPublicKey);
}
