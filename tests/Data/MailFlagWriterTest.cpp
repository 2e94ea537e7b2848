/*
 * Checks that mail marks are written on a worker thread and that the mails outlive that work. A
 * cache with a gate holds the writer inside a write, while the test hands the same mails to the
 * garbage collector and sees that they are not freed yet. Opening the gate lets the writer finish
 * and leave the collector, and only then may the mails go.
 */
#include "Accounts/GarbageCollector.h"
#include "Mail/MailCache.h"
#include "Accounts/MailFlagWriter.h"
#include "MailModelTestSupport.h"
#include "Platform/MainThreadReceiver.h"
#include "support/WaitFor.h"

#include <condition_variable>
#include <gtest/gtest.h>

namespace {

// Writes block until the test opens the gate; records the writing thread's name.
class GatedCache : public MailCache
{
public:
    // Installs itself for as long as it lives, so the writer must have finished before this object
    // is destroyed.
    GatedCache() { MailCache::install(this); }
    ~GatedCache() override { MailCache::install(nullptr); }

    bool save(Mail &) override { return true; }
    bool updateFlags(Mail &mail) override
    {
        std::unique_lock guard(lock);
        entered = true;
        changed.notify_all();
        // Waiting releases the lock, which lets waitEntered and openGate take it while the writer
        // is held here. The gate stays open once opened, so later writes pass straight through.
        changed.wait(guard, [this] { return open; });
        written << mail.getUid() + (mail.isRead() ? QStringLiteral(":read") : QStringLiteral(":unread"));
        // Stays true once a single write has run on the main thread.
        onMainThread = onMainThread || QCoreApplication::instance()->thread() == QThread::currentThread();
        return true;
    }
    bool deleteFile(Mail &) override { return true; }
    bool loadMail(Mail &) override { return false; }

    void waitEntered()
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return entered; });
    }
    void openGate()
    {
        std::lock_guard guard(lock);
        open = true;
        changed.notify_all();
    }
    QStringList writes()
    {
        std::lock_guard guard(lock);
        return written;
    }
    bool wroteOnMainThread()
    {
        std::lock_guard guard(lock);
        return onMainThread;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
    bool onMainThread = false;
    QStringList written;
};

} // namespace

// A mail that leaves its account while its marks are being written stays
// alive until the writer has finished with it, and is freed right after.
TEST(MailFlagWriter, TheMailsLiveUntilTheWriterHasLeftTheCollector)
{
    MainThreadReceiver receiver;
    FreeLog freed;
    GarbageCollector collector;
    GatedCache cache;
    auto *first = new TrackedMail(nullptr, freed, QStringLiteral("first"));
    auto *second = new TrackedMail(nullptr, freed, QStringLiteral("second"));
    first->setRead(true);
    MailFlagWriter::start({first, second}, QStringLiteral("StoreInvertMailsThread"), &collector);
    // Without this wait the mails could be handed over before the writer is at work, and the check
    // for zero would prove nothing.
    cache.waitEntered();
    collector.add(first);
    collector.add(second);
    collector.unlock(12345); // on the main thread this frees at once, unless a user is registered
    EXPECT_EQ(freed.mails, 0);
    cache.openGate();
    waitFor([&] { return freed.mails == 2; });
    EXPECT_EQ(freed.mails, 2);
    EXPECT_EQ(cache.writes(), (QStringList{"first:read", "second:unread"}));
    EXPECT_FALSE(cache.wroteOnMainThread());
}

TEST(MailFlagWriter, NoMailsStillRunsAndLeavesTheCollector)
{
    MainThreadReceiver receiver;
    FreeLog freed;
    GarbageCollector collector;
    GatedCache cache;
    cache.openGate();
    MailFlagWriter::start({}, QStringLiteral("StoreMarkReadMailThread"), &collector);
    collector.add(new TrackedMail(nullptr, freed, QStringLiteral("pending")));
    // Whoever leaves the collector last frees the pending mail: this user if the writer has
    // already gone, otherwise the writer.
    collector.lock(777);
    collector.unlock(777);
    waitFor([&] { return freed.mails == 1; });
    EXPECT_EQ(freed.mails, 1);
    EXPECT_TRUE(cache.writes().isEmpty());
}
