#include "Platform/SimpleRWSync.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Counter : TSimpleRWSync
{
    long value = 0; // guarded by the monitor
};

} // namespace

// Threads that contend for one monitor, each entering it again while holding it:
// no increment is lost (the race detector also sees every one ordered), and a
// thread that waited is woken when the holder leaves.
TEST(SimpleRWSync, ExcludesOtherThreadsAndLetsTheHolderEnterAgain)
{
    constexpr int threadCount = 8;
    constexpr int rounds = 20000;
    Counter counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&counter] {
            for (int i = 0; i < rounds; ++i) {
                counter.beginWrite();
                counter.beginRead();
                ++counter.value;
                counter.endRead();
                ++counter.value;
                counter.endWrite();
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    counter.beginRead();
    EXPECT_EQ(counter.value, 2L * threadCount * rounds);
    counter.endRead();
}
