/*
 * Runs an Implementation on a worker thread that trigger() creates when needed and wakes through
 * an event; the worker calls wait() between checks. destroy() and stop() both take thread and
 * event out of the holder, terminate the thread and set the event: destroy() waits a bounded time,
 * stop() until the body has returned. The mutex guards the handover and is not held during these
 * waits.
 */
#include "Accounts/QueryThread.h"

#include <thread>

namespace {

std::atomic<long long> roundMilliseconds{100};

// The worker thread that runs on this thread, if any: a worker asks about its
// own termination, never about the holder's current thread.
thread_local QueryThread::TQueryThread *currentWorker = nullptr;

} // namespace

// Copies the owner pointer out of the holder, because a thread that destroy() leaves to its helper
// can outlive the holder.
QueryThread::TQueryThread::TQueryThread(QueryThread *holder, const QString &name)
    : Thread(name), m_owner(holder->m_owner)
{}

QueryThread::TQueryThread::~TQueryThread() { terminateAndWait(); }

void QueryThread::TQueryThread::execute()
{
    currentWorker = this;
    if (m_owner)
        m_owner->run();
    currentWorker = nullptr;
}

QueryThread::QueryThread(Implementation *owner) : m_owner(owner) {}

QueryThread::~QueryThread() { destroy(); }

void QueryThread::trigger(const QString &name)
{
    std::lock_guard guard(m_mutex);
    m_name = name;
    if (!m_event)
        m_event = std::make_shared<AutoResetEvent>();
    if (m_thread && m_thread->isFinished())
        m_thread.reset(); // its body has returned: joining is immediate
    if (!m_thread) {
        m_thread = std::make_unique<TQueryThread>(this, m_name);
        m_thread->start();
    }
    m_event->set();
}

bool QueryThread::wait()
{
    if (isTerminated())
        return false;
    // An own reference keeps the event alive when forget() empties the holder during the wait.
    // True is also returned for a wake-up meant to end the thread, so run() has to ask
    // isTerminated() afterwards.
    std::shared_ptr<AutoResetEvent> event;
    {
        std::lock_guard guard(m_mutex);
        event = m_event;
    }
    if (!event)
        return false;
    event->waitForever();
    return true;
}

bool QueryThread::isTerminated() const { return currentWorker && currentWorker->isTerminated(); }

ThreadRegistry::ThreadId QueryThread::getThreadId() const
{
    std::lock_guard guard(m_mutex);
    return m_thread ? m_thread->threadId() : 0;
}

bool QueryThread::hasLiveThread() const
{
    std::lock_guard guard(m_mutex);
    return m_thread && !m_thread->isFinished();
}

void QueryThread::forget(std::unique_ptr<TQueryThread> &thread, std::shared_ptr<AutoResetEvent> &event)
{
    std::lock_guard guard(m_mutex);
    thread = std::move(m_thread);
    event = std::move(m_event);
}

void QueryThread::destroy()
{
    std::unique_ptr<TQueryThread> thread;
    std::shared_ptr<AutoResetEvent> event;
    forget(thread, event);
    if (thread) {
        m_abort.store(true);
        if (!thread->isFinished()) {
            // Terminate comes before the wake-up; the other way round the worker could find no
            // reason to end and wait again.
            thread->terminate();
            if (event)
                event->set(); // a worker waiting for work wakes, sees it is to end, and returns
            // Eleven rounds of 100 ms give the body about 1.1 seconds.
            const std::chrono::milliseconds round = roundLength();
            for (int i = 0; i < waitRounds && !thread->isFinished(); ++i)
                std::this_thread::sleep_for(round);
        }
        if (!thread->isFinished()) {
            // Deleting joins the thread; leave that wait to a helper.
            ThreadHelper::AnonymousThread::create([stuck = thread.release()] { delete stuck; },
                                                  QStringLiteral("deleteQueryThread"))
                ->start();
        }
    }
}

void QueryThread::stop()
{
    std::unique_ptr<TQueryThread> thread;
    std::shared_ptr<AutoResetEvent> event;
    forget(thread, event);
    // Set even when there is no worker, unlike in destroy().
    m_abort.store(true);
    if (thread) {
        thread->terminate();
        if (event)
            event->set();
        thread.reset(); // joins
    }
}

void QueryThread::setRoundLength(std::chrono::milliseconds length) { roundMilliseconds.store(length.count()); }

std::chrono::milliseconds QueryThread::roundLength() { return std::chrono::milliseconds(roundMilliseconds.load()); }
