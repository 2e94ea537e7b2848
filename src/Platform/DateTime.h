#pragma once

#include <QDateTime>

// Date-times as the mail model keeps them: days since 1899-12-30 00:00 local
// time, the fraction being the time of day; 0.0 means "not set". Before the
// epoch the whole part counts back while the fraction still adds the time of
// day, so -1.25 is 1899-12-29 06:00.
namespace DateTime {

// 0.0 for an invalid moment. The moment is taken in local time first.
double fromQDateTime(const QDateTime &moment);
// The local date-time of a value, to the millisecond; invalid when the value is
// not finite or lies beyond the years 1 to 9999.
QDateTime toQDateTime(double value);
// The current local date-time.
double now();

} // namespace DateTime
