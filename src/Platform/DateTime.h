#pragma once

#include <QDateTime>

// Date-times as the mail model keeps them (the date part as in DayNumber): days since 1899-12-30 00:00 local
// time, the fraction being the time of day; 0.0 means "not set". Before the
// epoch the whole part counts back while the fraction still adds the time of
// day, so -1.25 is 1899-12-29 06:00.
namespace DateTime {

// 0.0 for an invalid moment. The moment is taken in local time first.
double fromQDateTime(const QDateTime &moment);
// The local date-time of a value, to the millisecond; invalid where
// DayNumber::toDate gives no date (not finite, or too far out).
QDateTime toQDateTime(double value);
// The current local date-time.
double now();

} // namespace DateTime
