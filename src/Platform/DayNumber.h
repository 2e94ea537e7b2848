#pragma once

#include <QDate>

// Dates as day numbers: days since 30 December 1899, the fraction being the
// time of day (local time).
namespace DayNumber {

double fromDate(QDate date);
// The date part of a day number (the fraction dropped towards zero); an invalid
// date for numbers that are not finite or out of range.
QDate toDate(double days);

} // namespace DayNumber
