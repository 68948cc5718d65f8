#include "platform/SettingsStore.h"

#include <QStandardPaths>
#include <QStringList>

namespace {
QString defaultIniFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Tolvane/Tolvane.ini");
}

QString keyPath(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}
}

SettingsStore::SettingsStore() : SettingsStore(defaultIniFile()) {}

SettingsStore::SettingsStore(const QString& iniFile) : settings_(iniFile, QSettings::IniFormat) {}

QString SettingsStore::get(const QString& section, const QString& key, const QVariant& fallback) const
{
    const QVariant value = settings_.value(keyPath(section, key));
    if (!value.isValid())
        return fallback.toString();
    // A hand-edited value with commas comes back as a list; keep its text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

bool SettingsStore::contains(const QString& section, const QString& key) const
{
    return settings_.contains(keyPath(section, key));
}

void SettingsStore::save(const QString& section, const QString& key, const QString& value)
{
    settings_.setValue(keyPath(section, key), value);
    // Written at once so that a crash, a second copy or the updater sees it.
    settings_.sync();
}

QString SettingsStore::fileName() const
{
    return settings_.fileName();
}
