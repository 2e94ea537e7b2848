#include "Platform/LocalZone.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace LocalZone {
namespace {

using Clock = std::chrono::steady_clock;

constexpr qint64 msecsPerDay = 86400000;
constexpr auto lookUpEvery = std::chrono::minutes(1);

// When the zone was last looked up; the clock's zero until the first conversion.
std::atomic<Clock::rep> lookedUpAt{0};
std::atomic<bool> lookUpNow{true};

// tzset() reads the zone (TZ, or the zone file) again; localtime_r() alone
// uses the rules read last.
void lookUpWhenDue()
{
    const Clock::rep now = Clock::now().time_since_epoch().count();
    const Clock::rep last = lookedUpAt.load(std::memory_order_relaxed);
    const bool due = now - last >= std::chrono::duration_cast<Clock::duration>(lookUpEvery).count();
    if (!lookUpNow.exchange(false) && !due)
        return;
    lookedUpAt.store(now, std::memory_order_relaxed);
    tzset();
}

LocalMoment utcMoment(qint64 msecs)
{
    const qint64 days = msecs >= 0 ? msecs / msecsPerDay : -((-msecs + msecsPerDay - 1) / msecsPerDay);
    return {QDate(1970, 1, 1).addDays(days), QTime::fromMSecsSinceStartOfDay(int(msecs - days * msecsPerDay))};
}

} // namespace

LocalMoment fromMSecsSinceEpoch(qint64 msecs)
{
    lookUpWhenDue();
    const qint64 remainder = ((msecs % 1000) + 1000) % 1000;
    const std::time_t seconds = std::time_t((msecs - remainder) / 1000);
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return utcMoment(msecs);
    return {QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
            QTime(local.tm_hour, local.tm_min, local.tm_sec, int(remainder))};
}

void reload() { lookUpNow.store(true); }

} // namespace LocalZone
