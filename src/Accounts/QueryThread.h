#pragma once

#include "Platform/Threadhelper.h"
#include "Platform/AutoResetEvent.h"
#include "Platform/ThreadRegistry.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

// Holder of an account's worker thread: creates the thread on demand, wakes it
// for each check, carries the flag that asks a check to stop, and stops the
// thread. It knows nothing of accounts: the thread runs an Implementation.
class QueryThread
{
public:
    // What the worker thread runs; run() loops until the thread is told to
    // terminate. The holder does not own it.
    class Implementation
    {
    public:
        virtual ~Implementation() = default;
        virtual void run() = 0;
    };

    // The worker thread. Created suspended, started by the holder, never
    // freeing itself: the holder (or its "deleteQueryThread" helper) deletes it.
    class TQueryThread : public ThreadHelper::Thread
    {
    public:
        TQueryThread(QueryThread *holder, const QString &name);
        ~TQueryThread() override;

    protected:
        void execute() override;

    private:
        Implementation *const m_owner; // not owned
    };

    explicit QueryThread(Implementation *owner);
    ~QueryThread();
    QueryThread(const QueryThread &) = delete;
    QueryThread &operator=(const QueryThread &) = delete;

    // Stores the name, creates the event and the thread when there are none
    // (a thread whose body has returned is replaced), then wakes the thread.
    void trigger(const QString &name);
    // Worker thread: waits for the next wake-up; false when there is no event
    // to wait on.
    bool wait();
    // Asked by a worker thread: this very thread has been told to terminate.
    // False on any other thread.
    bool isTerminated() const;

    bool isAborted() const { return m_abort.load(); }
    void setAbort(bool value) { m_abort.store(value); }

    // Our id of the worker thread; 0 when there is none (or it has not yet run).
    ThreadRegistry::ThreadId getThreadId() const;
    // Whether a worker thread exists whose body has not returned.
    bool hasLiveThread() const;

    // Stops the worker thread: tells it to terminate, wakes it and gives it
    // about waitRounds x roundLength to end; a thread still busy after that is
    // deleted by a helper thread "deleteQueryThread" once its body returns.
    // Sets the abort flag and closes the event.
    void destroy();
    // As destroy(), but waits until the worker's body has returned: for an owner
    // about to go away, which the body still uses.
    void stop();

    static constexpr int waitRounds = 11;
    // Length of one waiting round of destroy() (100 ms); tests shorten it.
    static void setRoundLength(std::chrono::milliseconds length);
    static std::chrono::milliseconds roundLength();

private:
    // Takes the thread and the event out of the holder.
    void forget(std::unique_ptr<TQueryThread> &thread, std::shared_ptr<AutoResetEvent> &event);

    Implementation *const m_owner; // not owned

    std::atomic<bool> m_abort{false};
    mutable std::mutex m_mutex; // the three fields below
    std::unique_ptr<TQueryThread> m_thread;
    std::shared_ptr<AutoResetEvent> m_event;
    QString m_name;
};
