/*
 * Counts whole days from a fixed epoch and back; an invalid date gives 0.0, the same number as the
 * epoch itself.
 */
#include "Platform/DayNumber.h"

#include <cmath>

namespace DayNumber {
namespace {

const QDate epoch(1899, 12, 30);

} // namespace

double fromDate(QDate date) { return date.isValid() ? static_cast<double>(epoch.daysTo(date)) : 0.0; }

QDate toDate(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6) // beyond year 9999
        return {};
    return epoch.addDays(static_cast<qint64>(std::trunc(days)));
}

} // namespace DayNumber
