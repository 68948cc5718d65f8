/*
 * Formats dates, times and numbers for the user's locale with fixed changes. Short dates get a
 * four-digit year, times lose their zone, and decimals round half up to at most two places without
 * trailing zeros. Parsing tries the user's locale before the C locale.
 */
#include "platform/LocaleText.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace LocaleText {

namespace {
QString fourDigitYearFormat(QString format)
{
    // "dd.MM.yy" becomes "dd.MM.yyyy". A format already holding yyyy is left alone, which also
    // keeps it from turning into yyyyyyyy.
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

// Applies `edit` to the parts of a date-time format outside quoted text.
template <typename Edit>
QString editUnquoted(const QString& format, Edit edit)
{
    // Splitting "HH 'h' mm" on quotes gives "HH ", "h", " mm". Even indexes lie outside quotes and
    // get edited; odd ones stay as they are.
    QStringList parts = format.split(QLatin1Char('\''));
    for (qsizetype i = 0; i < parts.size(); i += 2)
        parts[i] = edit(parts[i]);
    return parts.join(QLatin1Char('\''));
}

// Takes the zone out together with what encloses or introduces it ("(t)",
// "[t]", ", t"), and writes the flexible day period ("B", which QLocale
// cannot format) as the plain AM/PM text.
QString timeWithoutZone(const QString& format)
{
    static const QRegularExpression zone(QStringLiteral("\\s*,?\\s*[(\\[\\x{FF08}]?\\s*t+\\s*[)\\]\\x{FF09}]?"));
    static const QRegularExpression dayPeriod(QStringLiteral("B+"));
    const QString edited = editUnquoted(format, [](QString part) {
        return part.remove(zone).replace(dayPeriod, QStringLiteral("AP"));
    });
    static const QRegularExpression looseEnds(QStringLiteral("^[\\s,]+|[\\s,]+$"));
    return QString(edited).remove(looseEnds);
}

// Avoids 0.125 * 100 landing a hair below the half through binary rounding.
double roundHalfUp(double value)
{
    return std::floor(value + 0.5 + 1e-9);
}
}

QString shortDate(const QDate& date)
{
    const QLocale locale;
    return locale.toString(date, fourDigitYearFormat(locale.dateFormat(QLocale::ShortFormat)));
}

QString timeStamp(const QDateTime& when)
{
    const QLocale locale;
    const QString date = shortDate(when.date());
    // A time of exactly midnight is shown as the date alone.
    if (when.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + locale.toString(when.time(), timeWithoutZone(locale.timeFormat(QLocale::LongFormat)));
}

QString formatWhole(double value)
{
    return QString::number(static_cast<qint64>(roundHalfUp(value)));
}

QString formatDecimal(double value)
{
    // 0.125 becomes 12.5 plus the nudge, floored to 13 hundredths, giving "0.13". 1.05 gives 105
    // hundredths, tenths 0 and last 5, so "1.05". 2.5 gives 250, shown as "2.5".
    const qint64 hundredths = static_cast<qint64>(roundHalfUp(value * 100.0));
    const int tenths = int(hundredths % 100) / 10;
    const int last = int(hundredths % 10);
    QString text = QString::number(hundredths / 100) + QLocale().decimalPoint();
    if (tenths != 0 || last != 0)
        text += QChar(u'0' + tenths);
    if (last != 0)
        text += QChar(u'0' + last);
    return text;
}

QString singleToText(float value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Seven significant digits, without group separators.
    return locale.toString(value, 'g', 7);
}

double toNumber(const QString& text, double fallback)
{
    bool ok = false;
    QLocale locale;
    double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? value : fallback;
}

}
