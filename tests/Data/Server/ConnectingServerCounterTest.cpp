/*
 * Checks a counter that lets a limited number of threads connect at once, here five, and makes the
 * next one wait for a bounded time. SlotHolders fills the places with parked threads, so a test
 * can watch what a further acquire does: wait, time out or go straight on. The length of the
 * counter's second is static state: the fixture shortens it before each test and restores it
 * afterwards, and tests that must tell a time-out from another wake-up set it back to 1000 ms.
 */
#include "Accounts/ConnectingServerCounter.h"

#include "Settings/GlobalSettings.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Five threads that each hold a slot until told to go.
class SlotHolders
{
public:
    // Returns only after each thread has come back from acquire, so the places are taken when the
    // test goes on. The count may be at most 8, the size of m_go.
    SlotHolders(ConnectingServerCounter &counter, int count)
    {
        std::vector<std::future<void>> registered;
        for (int i = 0; i < count; ++i) {
            // Shared with the thread's lambda, because this loop pass can end before the thread
            // sets the value.
            auto ready = std::make_shared<std::promise<void>>();
            registered.push_back(ready->get_future());
            m_threads.emplace_back([this, &counter, ready, i] {
                counter.acquire(10);
                ready->set_value();
                waitForTurn(i);
                // Without the release the thread ends while still registered, which is what the
                // purge test needs.
                if (m_release)
                    counter.release();
            });
        }
        for (auto &f : registered)
            f.wait();
    }
    ~SlotHolders() { finishAll(false); }

    void finish(int index, bool release)
    {
        // Must be set before the go flag: the thread reads it as soon as it leaves its wait. One
        // flag serves all threads, and the join below keeps a later call from changing it under
        // this one.
        m_release = release;
        m_go[index] = true;
        m_threads[index].join();
    }
    void finishAll(bool release)
    {
        // Skips threads already finished, since joining twice throws. This lets the destructor run
        // after an explicit finishAll.
        for (size_t i = 0; i < m_threads.size(); ++i)
            if (m_threads[i].joinable())
                finish(static_cast<int>(i), release);
    }

private:
    void waitForTurn(int index)
    {
        while (!m_go[index])
            std::this_thread::sleep_for(1ms);
    }

    std::vector<std::thread> m_threads;
    std::atomic<bool> m_go[8] = {};
    std::atomic<bool> m_release{true};
};

class ConnectingServerCounterTest : public ::testing::Test
{
protected:
    // One "second" of the limiter lasts 20 ms here: the 10-second wait takes 200 ms.
    void SetUp() override { ConnectingServerCounter::setSecondLength(20ms); }
    void TearDown() override { ConnectingServerCounter::setSecondLength(1000ms); }
};

} // namespace

TEST_F(ConnectingServerCounterTest, TheSixthWaitsUntilOneOfFiveReleases)
{
    ConnectingServerCounter counter(5);
    ConnectingServerCounter::setSecondLength(1000ms); // a real 10 s: the release must be what wakes it
    SlotHolders holders(counter, 5);
    EXPECT_EQ(counter.count(), 5);

    std::atomic<bool> sixthIn{false};
    std::thread sixth([&] {
        counter.acquire(10);
        sixthIn = true;
        counter.release();
    });
    // Releasing before the sixth is really waiting would let it in without testing the wake-up.
    ASSERT_TRUE(eventually([&] { return counter.waiting() == 1; })) << "the sixth must wait while five are connecting";
    EXPECT_FALSE(sixthIn.load());

    const auto released = std::chrono::steady_clock::now();
    holders.finish(0, true);
    sixth.join();
    EXPECT_TRUE(sixthIn.load());
    // The time-out would need 10 x 1000 ms, so 5 s separates the two causes clearly.
    EXPECT_LT(std::chrono::steady_clock::now() - released, 5s) << "woken by the release, not by the time-out";
    holders.finishAll(true);
    EXPECT_EQ(counter.count(), 0);
}

TEST_F(ConnectingServerCounterTest, TheSixthGoesOnAfterTheWaitWithoutARelease)
{
    ConnectingServerCounter counter(5);
    SlotHolders holders(counter, 5);
    const auto start = std::chrono::steady_clock::now();
    std::thread([&] {
        counter.acquire(10);
        EXPECT_EQ(counter.count(), 6) << "the limit is a throttle: six are registered";
        counter.release();
    }).join();
    // The wait is 10 x 20 ms = 200 ms; 10 ms are left as tolerance.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 190ms);
    holders.finishAll(true);
}

TEST_F(ConnectingServerCounterTest, ZeroSecondsNeverWaits)
{
    ConnectingServerCounter counter(5);
    ConnectingServerCounter::setSecondLength(1000ms);
    SlotHolders holders(counter, 5);
    std::thread([&] {
        counter.acquire(0);
        counter.release();
    }).join();
    holders.finishAll(true);
}

TEST_F(ConnectingServerCounterTest, ARegistrationIsOncePerThreadAndReleaseWithoutOneIsHarmless)
{
    ConnectingServerCounter counter(5);
    counter.release();
    counter.acquire(10);
    counter.acquire(10);
    EXPECT_EQ(counter.count(), 1);
    // A single release undoes both acquires of this thread.
    counter.release();
    EXPECT_EQ(counter.count(), 0);
    counter.release();
    EXPECT_EQ(counter.count(), 0);
}

TEST_F(ConnectingServerCounterTest, ThreadsThatEndedWithoutReleasingArePurged)
{
    ConnectingServerCounter counter(5);
    {
        SlotHolders holders(counter, 5);
        holders.finishAll(false); // all five end without releasing
    }
    // The end of a thread does not lower the count; its entry stays until a later acquire purges
    // it.
    EXPECT_EQ(counter.count(), 5);
    ConnectingServerCounter::setSecondLength(1000ms);
    const auto start = std::chrono::steady_clock::now();
    counter.acquire(10); // the purge frees all five places: no wait
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(counter.count(), 1);
    counter.release();
}

// Expectations failing in the child would not reach the parent, so both results travel in the exit
// code. Six means the five holders plus this thread, let in although the places were full.
TEST_F(ConnectingServerCounterTest, NobodyWaitsWhileTheProgramIsTerminating)
{
    // The quit flag is never cleared, so this runs in a child process.
    EXPECT_EXIT(
        {
            ConnectingServerCounter::setSecondLength(1000ms);
            ConnectingServerCounter counter(5);
            SlotHolders holders(counter, 5);
            GlobalSettings::setTerminating();
            const auto start = std::chrono::steady_clock::now();
            counter.acquire(10);
            const bool quick = std::chrono::steady_clock::now() - start < 2s;
            const bool registered = counter.count() == 6;
            holders.finishAll(true);
            std::_Exit(quick && registered ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ConnectingServerCounterTest, NeverMoreThanTheLimitInsideWhileManyCompete)
{
    // A real 10-second wait, so no thread is let in by the time-out: every entry
    // must come from a free place.
    ConnectingServerCounter::setSecondLength(1000ms);
    ConnectingServerCounter counter(5);
    constexpr int threads = 16;
    constexpr int rounds = 200;
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<bool> start{false};
    std::vector<std::thread> competitors;
    for (int t = 0; t < threads; ++t) {
        competitors.emplace_back([&] {
            while (!start.load())
                std::this_thread::yield();
            for (int r = 0; r < rounds; ++r) {
                counter.acquire(10);
                // Counted after acquire and uncounted before release, so the number never exceeds
                // the threads really registered.
                const int now = ++inside;
                int seen = most.load();
                // Raises the maximum without a lock. A failed exchange reloads seen: with now 4
                // and seen 3, if another thread stores 5 first, seen becomes 5 and the loop ends.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::yield();
                --inside;
                counter.release();
            }
        });
    }
    start = true;
    for (auto &c : competitors)
        c.join();
    EXPECT_LE(most.load(), 5);
    EXPECT_EQ(counter.count(), 0);
}
