#pragma once

#include <QString>

class UserSettings;

// The auto-update's settings: the password it gives the FTP server and the
// public key that every update must be signed for.
class UpdateSettings {
public:
    explicit UpdateSettings(const UserSettings& settings) : settings_(settings) {}

    QString anonymousPassword() const;
    // The base64 line of a minisign public key.
    QString publicKey() const;

private:
    const UserSettings& settings_;
};
