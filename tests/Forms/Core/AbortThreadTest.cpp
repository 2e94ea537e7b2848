// The watchdog's abort thread against the main thread: the tick starts it on a
// hanging check, and the account is deleted or the core ends while it runs.
// Runs with an offscreen QGuiApplication (the controllers ask it for modal
// windows) rather than a QApplication, so also under ThreadSanitizer.
#include "CoreFixture.h"

#include "Accounts/GarbageCollector.h"
#include "Platform/MainThreadCall.h"
#include "Platform/MainThreadReceiver.h"
#include "support/WaitFor.h"

#include <QGuiApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// An account that tells when the watchdog's forced abort, on its own thread,
// reports the connection as aborted (held there until the test lets it go,
// when asked: the check's worker has left by then, only the abort thread
// still runs in the account), and when it is freed.
class WatchedAccount : public Pop3Server
{
public:
    WatchedAccount(std::atomic<bool> &freed, bool holdAbort)
        : Pop3Server(
            0, [this](BasePropertyServer *, ServerEvent event) { return onServerEvent(event); }, MailEventHandler()),
          m_freed(freed), m_released(!holdAbort)
    {}
    ~WatchedAccount() override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_freedWhileHeld = m_inside;
        m_freed = true;
    }

    // Set by the destructor: the abort thread was still held inside the account.
    static inline std::atomic<bool> m_freedWhileHeld{false};

    bool waitUntilAbortEntered(int limitMs = 30000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return m_entered; });
    }
    bool abortEntered()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_entered;
    }
    void releaseAbort()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    bool onServerEvent(ServerEvent event)
    {
        if (event != ServerEvent::ServerChanged || MainThreadCall::isMainThread()
            || getStatusText() != QStringLiteral("Connection Forcefully Aborted"))
            return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_entered)
            return true;
        m_entered = true;
        m_inside = true;
        m_changed.notify_all();
        // Bounded, so that a fault shows as a failed test rather than a hang.
        m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_released; });
        m_inside = false;
        return true;
    }

    std::atomic<bool> &m_freed;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released;
    bool m_entered = false;
    bool m_inside = false;
};

class AbortThread : public CoreFixture
{
protected:
    GarbageCollector &collector() { return *settings->getGarbageCollector(); }

    // Starts the check, which hangs on the silent server, and ticks until the
    // watchdog has sent the abort thread into the account.
    void tickUntilAbortEntered(MainController &core, WatchedAccount &account)
    {
        core.query(&account);
        ASSERT_TRUE(account.isBusy());
        ASSERT_TRUE(waitFor([&] { return account.getStatusText() != QStringLiteral("Connecting to server..."); }, 5000))
            << account.getStatusText().toStdString();
        // The worker restarts the watchdog while it gets going: ticks give it time.
        for (int tick = 0; tick < 5 * BasePropertyServer::watchdogSeconds && !account.abortEntered(); ++tick) {
            core.timer();
            waitFor([&] { return account.abortEntered(); }, 20);
        }
        ASSERT_TRUE(account.waitUntilAbortEntered()) << account.getStatusText().toStdString();
    }

    void deleteAccount(WatchedAccount *account)
    {
        Servers *accounts = settings->getServers();
        ASSERT_TRUE(accounts->remove(accounts->indexOf(account)));
        collector().addServer(account);
    }

    MainThreadReceiver receiver;
    std::atomic<bool> freed{false};
};

TEST_F(AbortThread, KeepsItsDeletedAccountAliveUntilTheAbortHasRun)
{
    auto *account = addAccount(new WatchedAccount(freed, true), QStringLiteral("Hanging"), QueryMode::Manual);
    MainController &core = makeCore();
    tickUntilAbortEntered(core, *account);

    deleteAccount(account);
    // Another user of the collector leaves: pending objects go unless someone
    // still holds them. The check's worker has left; the abort thread has not.
    const GarbageCollector::UserId otherUser = 4242;
    collector().lock(otherUser);
    collector().unlock(otherUser);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(freed) << "the account was freed under its abort thread";

    account->releaseAbort();
    EXPECT_TRUE(waitFor([&] { return freed.load(); })) << "the account was never freed after its abort";
    // Ticks after the deletion do not see it.
    core.timer();
    EXPECT_EQ(lastStatus(), QStringLiteral("no mail"));
}

TEST_F(AbortThread, TheCoreEndsOnlyAfterItsAbortThreads)
{
    auto *account = addAccount(new WatchedAccount(freed, true), QStringLiteral("Hanging"), QueryMode::Automatic);
    MainController &core = makeCore();
    tickUntilAbortEntered(core, *account);

    account->releaseAbort();
    core.stop();
    // The abort has run to its end: the check is over and marked failed.
    EXPECT_FALSE(account->isBusy()) << account->getStatusText().toStdString();
    EXPECT_NE(account->getErrorState(), 0);
    // The accounts go right after the core, as at shut-down.
    this->core.reset();
    settings.reset();
    EXPECT_TRUE(freed);
}

TEST_F(AbortThread, AnAccountDeletedAndTheCoreEndedWhileItsAbortRuns)
{
    // No hold: the abort runs freely while the main thread deletes the
    // account, ticks on and ends the core.
    auto *hanging = addAccount(new WatchedAccount(freed, false), QStringLiteral("Hanging"), QueryMode::Manual);
    Pop3Server *idle = addAccount(QStringLiteral("Idle"), QueryMode::Automatic);
    MainController &core = makeCore();
    tickUntilAbortEntered(core, *hanging);
    deleteAccount(hanging);
    const int countdown = idle->getCountdown();
    core.timer();
    EXPECT_EQ(idle->getCountdown(), countdown - 1);
    // The core waits for the abort; then, as at shut-down, the queued freeing
    // runs and the collector frees whatever it still holds.
    this->core.reset();
    QCoreApplication::sendPostedEvents();
    settings.reset();
    EXPECT_TRUE(freed);
}

// Last: the quit flag is one-way for the process.
TEST_F(AbortThread, AQuitWhileTheAbortRunsFreesTheAccountsOnlyAfterIt)
{
    auto *account = addAccount(new WatchedAccount(freed, true), QStringLiteral("Hanging"), QueryMode::Manual);
    MainController &core = makeCore();
    int loopEnds = 0;
    core.terminateHandler() = [&] { ++loopEnds; };
    tickUntilAbortEntered(core, *account);

    // Nobody releases the abort: it goes on by itself after its bounded hold,
    // and the quit must wait for that.
    core.quit(true);
    EXPECT_EQ(loopEnds, 1);
    EXPECT_TRUE(settings->isClosed());
    EXPECT_TRUE(freed) << "the quit did not free the accounts";
    EXPECT_FALSE(WatchedAccount::m_freedWhileHeld) << "the quit freed the account under its abort thread";
}

} // namespace

std::unique_ptr<QCoreApplication> createTestApplication(int &argc, char **argv)
{
    return std::make_unique<QGuiApplication>(argc, argv);
}
