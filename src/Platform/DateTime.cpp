#include "Platform/DateTime.h"

#include <cmath>

namespace DateTime {
namespace {

constexpr qint64 msecsPerDay = 86400000;
// 9999-12-31 is day 2958465; 0001-01-01 is day -693593.
constexpr double lastDay = 2958466.0;
constexpr double firstDay = -693594.0;

QDate epoch()
{
    return QDate(1899, 12, 30);
}

} // namespace

double fromQDateTime(const QDateTime &moment)
{
    if (!moment.isValid())
        return 0.0;
    const QDateTime local = moment.toLocalTime();
    const double days = double(epoch().daysTo(local.date()));
    const double fraction = double(local.time().msecsSinceStartOfDay()) / double(msecsPerDay);
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime toQDateTime(double value)
{
    if (!std::isfinite(value) || value >= lastDay || value <= firstDay)
        return {};
    qint64 days = qint64(std::trunc(value));
    qint64 msecs = std::llround(std::fabs(value - double(days)) * double(msecsPerDay));
    if (msecs >= msecsPerDay) { // rounded up to the next midnight
        ++days;
        msecs -= msecsPerDay;
    }
    return QDateTime(epoch().addDays(days), QTime::fromMSecsSinceStartOfDay(int(msecs)), Qt::LocalTime);
}

double now()
{
    return fromQDateTime(QDateTime::currentDateTime());
}

} // namespace DateTime
