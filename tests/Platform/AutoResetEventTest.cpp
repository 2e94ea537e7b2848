/*
 * Checks that one set() satisfies one wait, on the same thread or another.
 */
#include "Platform/AutoResetEvent.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

TEST(AutoResetEvent, SignalWakesOneWaitThenClears)
{
    AutoResetEvent event;
    EXPECT_FALSE(event.wait(10ms));
    event.set();
    EXPECT_TRUE(event.wait(0ms));
    EXPECT_FALSE(event.wait(10ms)) << "the signal must clear after one wait";
}

TEST(AutoResetEvent, WakesAWaiterOnAnotherThread)
{
    AutoResetEvent event;
    bool woke = false;
    std::thread waiter([&] { woke = event.wait(10s); });
    // Gives the waiter time to block first; if it is late, the signal is kept and its wait still
    // succeeds.
    std::this_thread::sleep_for(20ms);
    event.set();
    waiter.join();
    EXPECT_TRUE(woke);
}
