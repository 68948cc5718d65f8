#include "platform/LocaleText.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace LocaleText {

namespace {
QString fourDigitYearFormat(QString format)
{
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

QString timeWithoutZone(QString format)
{
    format.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    return format.trimmed();
}

// Avoids 0.125 * 100 landing a hair below the half through binary rounding.
double roundHalfUp(double value)
{
    return std::floor(value + 0.5 + 1e-9);
}
}

QString ShortDate(const QDate& date)
{
    const QLocale locale;
    return locale.toString(date, fourDigitYearFormat(locale.dateFormat(QLocale::ShortFormat)));
}

QString TimeStamp(const QDateTime& when)
{
    const QLocale locale;
    const QString date = ShortDate(when.date());
    if (when.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + locale.toString(when.time(), timeWithoutZone(locale.timeFormat(QLocale::LongFormat)));
}

QString FormatWhole(double value)
{
    return QString::number(static_cast<qint64>(roundHalfUp(value)));
}

QString FormatDecimal(double value)
{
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

QString SingleToText(float value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 7);
}

double ToNumber(const QString& text, double fallback)
{
    bool ok = false;
    QLocale locale;
    double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? value : fallback;
}

}
