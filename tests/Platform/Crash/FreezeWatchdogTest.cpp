#include "Platform/Crash/FreezeWatchdog.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Blocks the main thread (no events) until the watchdog has reported the given number of freezes.
bool freezeUntilReported(const FreezeWatchdog &watchdog, int reports)
{
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (watchdog.reportCount() < reports && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(5ms);
    return watchdog.reportCount() == reports;
}

// Runs the event loop until the watchdog's heartbeat has run again.
void runEventsFor(std::chrono::milliseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(FreezeWatchdog, EachFreezeIsReportedOnceAndTheProgramGoesOn)
{
    FreezeWatchdog watchdog(100ms);
    watchdog.start();
    ASSERT_TRUE(freezeUntilReported(watchdog, 1));
    // Still frozen: no second report for the same freeze.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(watchdog.reportCount(), 1);
    runEventsFor(50ms);
    // A later freeze is a new one.
    EXPECT_TRUE(freezeUntilReported(watchdog, 2));
    watchdog.stop();
}

TEST(FreezeWatchdog, StoppingEndsTheWatchWithoutAReport)
{
    FreezeWatchdog watchdog(60s);
    watchdog.start();
    runEventsFor(20ms);
    watchdog.stop();
    EXPECT_EQ(watchdog.reportCount(), 0);
}

} // namespace
