/*
 * Reads the two auto-update values from the user settings at each call.
 */
#include "update/UpdateSettings.h"

#include "platform/UserSettings.h"

QString UpdateSettings::anonymousPassword() const
{
    return settings_.value<Setting::AnonymousFtpPassword>();
}

QString UpdateSettings::publicKey() const
{
    return settings_.value<Setting::UpdatePublicKey>();
}
