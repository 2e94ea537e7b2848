#include "Platform/Synchelper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <type_traits>

using namespace std::chrono_literals;

namespace {

class Shared : public TSimpleRWSync
{};

// Two threads take the object's lock over and over, one with each kind of
// guard, and count who is inside; true when both were ever inside at once.
template <typename FirstGuard, typename SecondGuard>
bool overlaps()
{
    Shared object;
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    const auto enterMany = [&](auto guardKind) {
        using Guard = typename decltype(guardKind)::type;
        for (int i = 0; i < 20000; ++i) {
            Guard guard(object);
            if (inside.fetch_add(1) != 0)
                overlap = true;
            std::this_thread::yield();
            inside.fetch_sub(1);
        }
    };
    std::thread other([&] { enterMany(std::type_identity<SecondGuard>{}); });
    enterMany(std::type_identity<FirstGuard>{});
    other.join();
    return overlap;
}

} // namespace

TEST(Guards, ExcludeEachOtherAcrossThreadsWhateverTheirKind)
{
    EXPECT_FALSE((overlaps<ReadLock, WriteLock>()));
    EXPECT_FALSE((overlaps<WriteLock, ReadLock>()));
    EXPECT_FALSE((overlaps<ReadLock, ReadLock>()));
    EXPECT_FALSE((overlaps<WriteLock, WriteLock>()));
}

TEST(Guards, AreReentrantOnOneThread)
{
    Shared object;
    WriteLock outer(object);
    ReadLock inner(object); // must not block
    WriteLock innermost(object);
    SUCCEED();
}

TEST(Guards, UnlockLetsOthersInAndRelockTakesTheLockAgain)
{
    Shared object;
    ReadLock guard(object);
    guard.unlock();
    guard.unlock(); // not held: nothing happens

    bool otherGotIn = false;
    std::thread([&] {
        WriteLock other(object);
        otherGotIn = true;
    }).join();
    EXPECT_TRUE(otherGotIn);

    // While this thread holds the relocked guard, another one hammering the
    // lock must never be inside with it.
    guard.relock();
    std::atomic<int> inside{1};
    std::atomic<bool> overlap{false};
    std::atomic<bool> stop{false};
    std::thread hammer([&] {
        while (!stop) {
            WriteLock other(object);
            if (inside.fetch_add(1) != 0)
                overlap = true;
            std::this_thread::yield();
            inside.fetch_sub(1);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        std::this_thread::yield();
        inside.fetch_sub(1);
        guard.unlock();
        guard.relock();
        if (inside.fetch_add(1) != 0)
            overlap = true;
    }
    inside.fetch_sub(1);
    guard.unlock();
    stop = true;
    hammer.join();
    EXPECT_FALSE(overlap.load()) << "relock must hold the lock again";
}

TEST(Guards, LeaveTheLockWhenAnExceptionPasses)
{
    Shared object;
    try {
        WriteLock guard(object);
        throw 1;
    } catch (int) {
    }
    bool entered = false;
    std::thread([&] {
        ReadLock guard(object);
        entered = true;
    }).join();
    EXPECT_TRUE(entered);
}
