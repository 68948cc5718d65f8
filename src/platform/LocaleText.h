#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Dates, times and numbers as the user's locale writes them, in the forms
// the log, the messages, the status line and the settings store use.
namespace LocaleText {

// Short date with a four-digit year, a blank, the time with seconds and no
// time zone ("12/5/2026 2:14:07 AM" under en_US). Exactly midnight gives
// the date alone.
QString timeStamp(const QDateTime& when = QDateTime::currentDateTime());
// Short date with a four-digit year.
QString shortDate(const QDate& date = QDate::currentDate());

// Pattern "###0": the whole number, a half rounding up, no grouping.
QString formatWhole(double value);
// Pattern "###0.##": whole part, the locale's decimal separator (always
// written), at most two decimals with a half rounding up and trailing
// zeros dropped: 1.0 gives "1." under en_US.
QString formatDecimal(double value);

// Number text as the settings store keeps single-precision values.
QString singleToText(float value);
// Reads number text written by the locale or in plain C form; the fallback
// when the text is no number.
double toNumber(const QString& text, double fallback);

}
