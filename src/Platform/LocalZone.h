#pragma once

#include <QDate>
#include <QTime>

// Moments in UTC as the local date and time, by the C library's rules of the
// local zone, as QDateTime::toLocalTime gives them. QDateTime asks the C
// library to look the zone file up again for every moment it converts (a
// stat of the file each time); here the zone is looked up again at most once a
// minute, so a changed zone applies within a minute, and a check converting
// thousands of dates touches the file system once. Any thread.
namespace LocalZone {

struct LocalMoment
{
    QDate date;
    QTime time;
};

// The local date and time of a moment given as milliseconds since
// 1970-01-01T00:00:00Z.
LocalMoment fromMSecsSinceEpoch(qint64 msecs);
// Looks the zone up at the next conversion (after the zone changed, TZ for one).
void reload();

} // namespace LocalZone
