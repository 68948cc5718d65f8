#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

// Per-user text settings of application "Tolvane". Every value is text; the
// store never deletes a key, so a key saved once stays until the user edits
// the file. The program reads and writes them through UserSettings.
class SettingsStore {
public:
    // The default location: $XDG_CONFIG_HOME/Tolvane/Tolvane.ini.
    SettingsStore();
    explicit SettingsStore(const QString& iniFile);

    // The stored value, or the default converted to text when the key is
    // absent. A key stored with empty text yields empty text.
    QString get(const QString& section, const QString& key, const QVariant& fallback = QString()) const;
    bool contains(const QString& section, const QString& key) const;
    void save(const QString& section, const QString& key, const QString& value);

    QString fileName() const;

private:
    mutable QSettings settings_;
};
