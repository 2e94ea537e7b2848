/*
 * Checks when QueryThread starts, wakes, ends and replaces the thread that runs an account's loop.
 * A trigger on the holder lets the worker's loop out of its wait and into one round of work, which
 * the tests count instead of guessing at times. The work can be held up, which gives a thread that
 * does not end when told to. The test thread and the worker threads share the worker's counters,
 * so these are atomic or guarded by its mutex. The fixture releases held work before it stops the
 * holder.
 */
#include "Accounts/QueryThread.h"
#include "Platform/ThreadRegistry.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Shorter than the length TearDown sets again, so that the waits in destroy() stay brief. The time
// limits in the tests are multiples of it.
constexpr std::chrono::milliseconds roundLength(20);

// The loop an account runs: wait, work, wait again, until told to terminate.
// Its work can be made to block like a network call that does not return.
class Worker : public QueryThread::Implementation
{
public:
    void run() override
    {
        // Counts the threads that came into the loop, while left counts those that came out, so
        // the difference is the number still inside.
        ++entered;
        ids.store(ThreadRegistry::currentId());
        while (holder->wait()) {
            work();
            // The thread may have been given up while it was blocked in work(). Asking here ends
            // it before it waits on the holder again.
            if (holder->isTerminated())
                break;
        }
        ++left;
    }

    void work()
    {
        std::unique_lock lock(mutex);
        // Counted before the wait below, so waitRounds() also sees a round that is still blocked.
        // The wait gives the mutex back, which lets block() and roundCount() in.
        ++rounds;
        changed.notify_all();
        changed.wait(lock, [&] { return !blocking; });
    }

    bool waitRounds(int count)
    {
        std::unique_lock lock(mutex);
        // Gives false after five seconds, so a round that never comes fails the test instead of
        // hanging it.
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return rounds >= count; });
    }

    void block(bool value)
    {
        std::lock_guard guard(mutex);
        blocking = value;
        // Both the blocked workers and waitRounds() wait on this one condition, so waking a single
        // waiter could pick the wrong one.
        changed.notify_all();
    }

    int roundCount()
    {
        std::lock_guard guard(mutex);
        return rounds;
    }

    // Set by the fixture, because the holder is built with the worker's address and so cannot
    // exist before it.
    QueryThread *holder = nullptr;
    std::atomic<int> entered{0};
    std::atomic<int> left{0};
    // The thread that entered last. A later one overwrites it, so a test that needs the earlier id
    // has to copy it first.
    std::atomic<ThreadRegistry::ThreadId> ids{0};
    std::mutex mutex;
    std::condition_variable changed;
    int rounds = 0;
    bool blocking = false;
};

class QueryThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The length holds for the class and not for one holder, so TearDown has to put it back
        // for the tests that follow.
        QueryThread::setRoundLength(roundLength);
        worker.holder = &holder;
    }
    void TearDown() override
    {
        worker.block(false);
        holder.stop();
        QueryThread::setRoundLength(std::chrono::milliseconds(100));
    }

    // Declared before the holder, so that it is destroyed after it; the holder keeps a pointer to
    // it.
    Worker worker;
    QueryThread holder{&worker};
};

} // namespace

TEST_F(QueryThreadTest, NothingExistsBeforeTheFirstTrigger)
{
    EXPECT_EQ(holder.getThreadId(), 0u);
    holder.destroy();
    EXPECT_FALSE(holder.isAborted()) << "no thread, nothing to stop";
    EXPECT_EQ(worker.entered, 0);
}

TEST_F(QueryThreadTest, EachTriggerWakesThePersistentWorkerOnce)
{
    holder.trigger(QStringLiteral("account"));
    ASSERT_TRUE(worker.waitRounds(1));
    holder.trigger(QStringLiteral("account"));
    ASSERT_TRUE(worker.waitRounds(2));
    EXPECT_EQ(worker.entered, 1) << "one thread for all checks";
    EXPECT_NE(holder.getThreadId(), 0u);
    EXPECT_FALSE(holder.isTerminated()) << "asked on a thread that is no worker";
}

TEST_F(QueryThreadTest, TriggersWhileBusyLeadToExactlyOneMoreRound)
{
    worker.block(true);
    holder.trigger(QStringLiteral("account"));
    // The worker is now inside its first round, so both triggers below meet a busy one and have to
    // merge.
    ASSERT_TRUE(worker.waitRounds(1));
    holder.trigger(QStringLiteral("account"));
    holder.trigger(QStringLiteral("account"));
    worker.block(false);
    ASSERT_TRUE(worker.waitRounds(2));
    // 80 ms leave time for a wrong third round to show itself.
    std::this_thread::sleep_for(4 * roundLength);
    EXPECT_EQ(worker.roundCount(), 2);
}

TEST_F(QueryThreadTest, DestroyingAWaitingWorkerEndsItAtOnce)
{
    holder.trigger(QStringLiteral("account"));
    ASSERT_TRUE(worker.waitRounds(1));
    QElapsedTimer timer;
    timer.start();
    holder.destroy();
    // At most 100 ms, as a worker that is waiting can be woken and need not be given up.
    EXPECT_LT(timer.elapsed(), 5 * roundLength.count());
    EXPECT_EQ(worker.left, 1) << "deleted by destroy itself";
    EXPECT_TRUE(holder.isAborted());
    EXPECT_EQ(holder.getThreadId(), 0u);
}

TEST_F(QueryThreadTest, StuckWorkerIsLeftToTheHelperAndATriggerStartsAFreshOne)
{
    worker.block(true);
    holder.trigger(QStringLiteral("account"));
    ASSERT_TRUE(worker.waitRounds(1));
    const ThreadRegistry::ThreadId stuck = worker.ids.load();

    QElapsedTimer timer;
    timer.start();
    holder.destroy();
    // Here waitRounds is the holder's constant, not the worker's method. destroy() must have used
    // up all its rounds before giving up; the 5 ms are slack for the clock.
    EXPECT_GE(timer.elapsed(), QueryThread::waitRounds * roundLength.count() - 5);
    EXPECT_EQ(worker.left, 0);
    EXPECT_TRUE(ThreadRegistry::isAlive(stuck));

    holder.trigger(QStringLiteral("account"));
    // The work is still blocked, but the fresh thread counts its round before it stops there.
    ASSERT_TRUE(worker.waitRounds(2)) << "a fresh thread takes the next check";
    EXPECT_EQ(worker.entered, 2);
    EXPECT_NE(worker.ids.load(), stuck);

    worker.block(false); // the stuck one returns: it tests its own termination, not the holder's thread
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ThreadRegistry::isAlive(stuck) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(ThreadRegistry::isAlive(stuck)) << "the helper deleted it";
    // Only the stuck thread has left the loop; the fresh one is waiting for its next trigger.
    EXPECT_EQ(worker.left, 1);
}

TEST_F(QueryThreadTest, AWorkerWhoseBodyReturnedIsReplaced)
{
    class Quitter : public QueryThread::Implementation
    {
    public:
        void run() override { ++runs; }
        std::atomic<int> runs{0};
    } quitter;
    QueryThread quitting(&quitter);
    quitting.trigger(QStringLiteral("account"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The second trigger must not meet the first thread while it is still ending, or it would not
    // show a replacement. Both loops share one deadline.
    while (quitting.hasLiveThread() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    quitting.trigger(QStringLiteral("account"));
    while (quitter.runs < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(quitter.runs, 2);
    // This holder is not the fixture's, so TearDown does not stop it.
    quitting.stop();
}
