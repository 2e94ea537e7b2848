#include "Platform/DateTime.h"

#include "Platform/DayNumber.h"

#include <cmath>

namespace DateTime {
namespace {

constexpr qint64 msecsPerDay = 86400000;

} // namespace

double fromQDateTime(const QDateTime &moment)
{
    if (!moment.isValid())
        return 0.0;
    const QDateTime local = moment.toLocalTime();
    const double days = DayNumber::fromDate(local.date());
    const double fraction = double(local.time().msecsSinceStartOfDay()) / double(msecsPerDay);
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime toQDateTime(double value)
{
    const QDate day = DayNumber::toDate(value);
    if (!day.isValid())
        return {};
    qint64 msecs = std::llround(std::fabs(value - std::trunc(value)) * double(msecsPerDay));
    QDate date = day;
    if (msecs >= msecsPerDay) { // rounded up to the next midnight
        date = date.addDays(1);
        msecs -= msecsPerDay;
    }
    if (!date.isValid())
        return {};
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)), Qt::LocalTime);
}

double now() { return fromQDateTime(QDateTime::currentDateTime()); }

} // namespace DateTime
