#pragma once

#include "platform/EncoderKind.h"
#include "platform/LocaleText.h"
#include "platform/SettingsTable.h"
#include "platform/TempFolderPlace.h"
#include "platform/Twips.h"

#include <QString>

#include <optional>
#include <type_traits>

class SettingsStore;

// The per-user settings, each read and written as the type its kind in
// SettingsTable gives it, in the spelling the file has always had.
class UserSettings {
    using Kind = SettingsTable::Kind;

    template <Kind kind>
    static consteval auto typeOf()
    {
        if constexpr (kind == Kind::YesNo || kind == Kind::OneZero)
            return std::type_identity<bool>();
        else if constexpr (kind == Kind::Text)
            return std::type_identity<QString>();
        else if constexpr (kind == Kind::Encoder)
            return std::type_identity<EncoderKind>();
        else if constexpr (kind == Kind::TempFolder)
            return std::type_identity<TempFolderPlace>();
        else
            return std::type_identity<int>();
    }

public:
    template <Setting setting>
    using Value = typename decltype(typeOf<SettingsTable::entry(setting).kind>())::type;

    explicit UserSettings(SettingsStore& store);

    // The stored value; the table's default when it is absent or unreadable.
    template <Setting setting>
        requires(!SettingsTable::takesPart(setting) && SettingsTable::hasFallback(setting))
    Value<setting> value() const
    {
        return read<setting>(QString()).value_or(fallback<setting>());
    }

    template <Setting setting>
        requires(SettingsTable::takesPart(setting) && SettingsTable::hasFallback(setting))
    Value<setting> value(const QString& part) const
    {
        return read<setting>(part).value_or(fallback<setting>());
    }

    // The stored value; none when it is absent or unreadable.
    template <Setting setting>
        requires(!SettingsTable::takesPart(setting))
    std::optional<Value<setting>> stored() const
    {
        return read<setting>(QString());
    }

    // The text as stored, for handing on unread; none when it is absent.
    template <Setting setting>
        requires(!SettingsTable::takesPart(setting))
    std::optional<QString> text() const
    {
        return textAt(SettingsTable::entry(setting), QString());
    }

    // Written at once, for a second copy or the updater to see.
    template <Setting setting>
        requires(!SettingsTable::takesPart(setting))
    void set(const Value<setting>& value)
    {
        write(SettingsTable::entry(setting), QString(), spelling<setting>(value));
    }

    template <Setting setting>
        requires(SettingsTable::takesPart(setting))
    void set(const QString& part, const Value<setting>& value)
    {
        write(SettingsTable::entry(setting), part, spelling<setting>(value));
    }

private:
    template <Setting setting>
    std::optional<Value<setting>> read(const QString& part) const
    {
        const std::optional<QString> stored = textAt(SettingsTable::entry(setting), part);
        return stored ? parse<setting>(*stored) : std::nullopt;
    }

    template <Setting setting>
    static Value<setting> fallback()
    {
        return *parse<setting>(QLatin1String(SettingsTable::entry(setting).fallback));
    }

    template <Setting setting>
    static std::optional<Value<setting>> parse(const QString& text)
    {
        constexpr Kind kind = SettingsTable::entry(setting).kind;
        if constexpr (kind == Kind::YesNo) {
            return text == QLatin1String("Yes");
        } else if constexpr (kind == Kind::Text) {
            return text;
        } else {
            const std::optional<double> number = numberIn(text);
            if (!number)
                return std::nullopt;
            if constexpr (kind == Kind::OneZero)
                return *number == 1;
            else if constexpr (kind == Kind::Whole)
                return int(*number);
            else if constexpr (kind == Kind::SingleTwips || kind == Kind::WholeTwips)
                return Twips::toPixels(*number);
            else if constexpr (kind == Kind::Encoder)
                return choiceNumbered(*number, EncoderKind::Own);
            else
                return choiceNumbered(*number, TempFolderPlace::Chosen);
        }
    }

    template <Setting setting>
    static QString spelling(const Value<setting>& value)
    {
        constexpr Kind kind = SettingsTable::entry(setting).kind;
        if constexpr (kind == Kind::YesNo)
            return value ? QStringLiteral("Yes") : QStringLiteral("No");
        else if constexpr (kind == Kind::OneZero)
            return value ? QStringLiteral("1") : QStringLiteral("0");
        else if constexpr (kind == Kind::Text)
            return value;
        else if constexpr (kind == Kind::SingleTwips)
            return LocaleText::singleToText(float(Twips::fromPixels(value)));
        else if constexpr (kind == Kind::WholeTwips)
            return QString::number(Twips::fromPixels(value));
        else
            return QString::number(int(value));
    }

    // A number names the choice it is the number of; any other number stands
    // for the choice numbered 0.
    template <typename Choice>
    static Choice choiceNumbered(double number, Choice last)
    {
        for (int each = 1; each <= int(last); ++each) {
            if (number == each)
                return Choice(each);
        }
        return Choice(0);
    }

    // Number text in the locale's form or plain C form, within int's range;
    // none for text that is no number.
    static std::optional<double> numberIn(const QString& text);
    std::optional<QString> textAt(const SettingsTable::Entry& entry, const QString& part) const;
    void write(const SettingsTable::Entry& entry, const QString& part, const QString& text);

    SettingsStore& store_;
};
