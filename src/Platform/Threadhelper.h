#pragma once

#include "Platform/ThreadRegistry.h"

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace ThreadHelper {

// Base of every worker thread of the program. A thread carries a name (shown by
// the debugger and in crash reports), is started explicitly once its object is
// fully constructed, and catches whatever escapes its body: the exception ends
// that thread only and is kept as its fatal exception.
//
// A subclass whose body uses its own members must call terminateAndWait() in its
// destructor, before those members go away.
class Thread
{
public:
    explicit Thread(const QString &name);
    virtual ~Thread();
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

    void start();

    // Sets the terminated flag; the body's own loop tests it, and so does a
    // web request the body waits for.
    void terminate();
    bool isTerminated() const { return m_terminated.load(); }
    void waitFor();
    void terminateAndWait();

    bool isFinished() const { return m_finished.load(); }
    bool isStarted() const { return m_started; }
    // Our own id of the running thread (0 before it has started).
    ThreadRegistry::ThreadId threadId() const { return m_threadId.load(); }
    QString name() const { return m_name; }
    std::exception_ptr fatalException() const;

    // With free-on-terminate the object deletes itself when its body returns;
    // nobody may touch it after start(). Such a thread is still owned: it stays
    // listed until it has ended, and stopWorkers() ends and joins it.
    void setFreeOnTerminate(bool value) { m_freeOnTerminate = value; }
    // With free-on-terminate: runs on the main thread after the body has
    // returned, and the object is freed after it. Without a main-thread receiver
    // (or when the program drops the queued call) it does not run, and the object
    // is freed all the same. Set before start().
    void setOnTerminate(std::function<void()> handler) { m_onTerminate = std::move(handler); }

protected:
    virtual void execute() = 0;
    const std::atomic<bool> &terminatedFlag() const { return m_terminated; }

private:
    void startOwned();
    void run();
    // Free-on-terminate, after the body: the handler's turn, then the object goes.
    void finish();
    void finishOnMainThread();

    const QString m_name;
    std::thread m_thread;
    bool m_started = false;
    bool m_freeOnTerminate = false;
    std::function<void()> m_onTerminate;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
    std::atomic<ThreadRegistry::ThreadId> m_threadId{0};
    std::exception_ptr m_fatalException; // written by the thread before m_finished is set
};

// At shut-down, on the main thread: tells every running free-on-terminate
// thread to end and joins it, including those that threads still being joined
// start. Threads started afterwards run as before. Their main-thread handlers
// stay queued for the receiver.
void stopWorkers();
// How many free-on-terminate threads have not been joined yet.
int workerCount();
// Whether the thread running the caller was told to end (false off our threads).
bool currentTerminated();

// Runs one procedure under a name and then frees itself.
class AnonymousThread final : public Thread
{
public:
    // Created suspended with free-on-terminate set: the caller starts it at once
    // and keeps no reference.
    static AnonymousThread *create(std::function<void()> procedure, const QString &name);

protected:
    void execute() override;

private:
    AnonymousThread(std::function<void()> procedure, const QString &name);
    std::shared_ptr<std::function<void()>> m_procedure;
};

} // namespace ThreadHelper
