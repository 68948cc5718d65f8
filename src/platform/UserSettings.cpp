/*
 * Backs the typed templates of UserSettings. It builds the key for an entry and its part, tells an
 * absent key from stored text, and turns stored text into a bounded number.
 */
#include "platform/UserSettings.h"

#include "platform/SettingsStore.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
QString keyOf(const SettingsTable::Entry& entry, const QString& part)
{
    const QString key = QLatin1String(entry.key);
    // For example, Column%1Width with part 3 gives Column3Width.
    return key.contains(QLatin1String("%1")) ? key.arg(part) : key;
}
}

UserSettings::UserSettings(SettingsStore& store) : store_(store) {}

std::optional<double> UserSettings::numberIn(const QString& text)
{
    const double number = LocaleText::toNumber(text, std::nan(""));
    if (std::isnan(number))
        return std::nullopt;
    // The clamp keeps the later int conversions defined: 1e12 reads as INT_MAX.
    return std::clamp(number, double(INT_MIN), double(INT_MAX));
}

std::optional<QString> UserSettings::textAt(const SettingsTable::Entry& entry, const QString& part) const
{
    const QString section = QLatin1String(entry.section);
    const QString key = keyOf(entry, part);
    // Checked first so that an absent key gives none, while a key stored with empty text gives
    // empty text.
    if (!store_.contains(section, key))
        return std::nullopt;
    return store_.get(section, key);
}

void UserSettings::write(const SettingsTable::Entry& entry, const QString& part, const QString& text)
{
    store_.save(QLatin1String(entry.section), keyOf(entry, part), text);
}
