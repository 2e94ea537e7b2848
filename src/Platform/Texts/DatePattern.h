#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Writes a date and time in the program's date patterns ("dd.mm.yyyy hh:nn:ss").
// Letters are case-insensitive: d dd (day), ddd dddd (day name), ddddd dddddd
// (the locale's short and long date), m mm (month; minutes right after an hour),
// mmm mmmm (month name), yy yyyy, h hh, n nn (minutes), s ss, z zzz, t tt (the
// locale's short and long time), c (short date and long time), am/pm a/p ampm
// (and 12-hour hours). An unquoted "/" is the locale's date separator, an
// unquoted ":" its time separator; text in '...' or "..." is copied as it is,
// as is every other character.
namespace DatePattern {

QString format(const QString &pattern, const QDateTime &when, const QLocale &locale = QLocale());

// The locale's separators, taken from its short date and time formats.
QChar dateSeparator(const QLocale &locale);
QChar timeSeparator(const QLocale &locale);

} // namespace DatePattern
