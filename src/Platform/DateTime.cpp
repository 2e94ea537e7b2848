/*
 * Converts between QDateTime and a day number whose fraction is the time of day. The whole days
 * come from DayNumber and local time from LocalZone; fromLocal joins the two parts and toQDateTime
 * splits them again.
 */
#include "Platform/DateTime.h"

#include "Platform/DayNumber.h"
#include "Platform/LocalZone.h"

#include <cmath>

namespace DateTime {
namespace {

constexpr qint64 msecsPerDay = 86400000;

double fromLocal(QDate date, QTime time)
{
    const double days = DayNumber::fromDate(date);
    const double fraction = double(time.msecsSinceStartOfDay()) / double(msecsPerDay);
    // The fraction moves away from zero, so truncation still finds the day: 1899-12-28 12:00 is -2
    // - 0.5 = -2.5.
    return days >= 0 ? days + fraction : days - fraction;
}

} // namespace

double fromQDateTime(const QDateTime &moment)
{
    if (!moment.isValid())
        return 0.0;
    if (moment.timeSpec() == Qt::LocalTime)
        return fromLocal(moment.date(), moment.time());
    // Not through toLocalTime(), which looks the zone file up for every moment.
    const LocalZone::LocalMoment local = LocalZone::fromMSecsSinceEpoch(moment.toMSecsSinceEpoch());
    return fromLocal(local.date, local.time);
}

QDateTime toQDateTime(double value)
{
    const QDate day = DayNumber::toDate(value);
    if (!day.isValid())
        return {};
    qint64 msecs = std::llround(std::fabs(value - std::trunc(value)) * double(msecsPerDay));
    QDate date = day;
    // A fraction within half a millisecond of 1 rounds to 86400000, which is no valid QTime.
    if (msecs >= msecsPerDay) { // rounded up to the next midnight
        date = date.addDays(1);
        msecs -= msecsPerDay;
    }
    if (!date.isValid())
        return {};
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)), Qt::LocalTime);
}

double now()
{
    const LocalZone::LocalMoment local = LocalZone::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch());
    return fromLocal(local.date, local.time);
}

} // namespace DateTime
