#include "Helper/Synchelper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

class Shared : public TSimpleRWSync
{
};

// Runs `second` on another thread while this thread holds `first`'s guard and
// reports whether the other thread got in before the guard was left.
template <typename FirstGuard, typename SecondGuard>
bool overlaps()
{
    Shared object;
    std::atomic<bool> inside{false};
    std::atomic<bool> secondEntered{false};
    std::thread other;
    {
        FirstGuard guard(object);
        other = std::thread([&] {
            SecondGuard second(object);
            secondEntered = true;
        });
        std::this_thread::sleep_for(50ms);
        inside = secondEntered.load();
    }
    other.join();
    return inside;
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

    guard.relock();
    std::atomic<bool> blocked{true};
    std::thread waiter([&] {
        WriteLock other(object);
        blocked = false;
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(blocked.load()) << "relock must hold the lock again";
    guard.unlock();
    waiter.join();
    EXPECT_FALSE(blocked.load());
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
