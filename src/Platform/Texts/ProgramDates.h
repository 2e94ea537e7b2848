#pragma once

#include <QDateTime>
#include <QString>

// The one date order the program shows: every date and time of every window is
// written in the translated date-time pattern, a date alone in its date part.
namespace ProgramDates {

// Day, month, year and the time to the second.
QString dateTime(const QDateTime &when);
// Day, month and year in the same order.
QString date(const QDateTime &when);

} // namespace ProgramDates
