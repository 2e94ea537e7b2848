#include "Platform/Threadhelper.h"

#include "Platform/Crash/CrashReport.h"
#include "Platform/MainThreadReceiver.h"
#include "Platform/ThreadNames.h"

#include <list>
#include <mutex>

namespace ThreadHelper {

namespace {

// One free-on-terminate thread from its start until it is joined.
struct Worker
{
    std::thread thread;
    Thread *object = nullptr; // null once the thread is about to free it
    bool exited = false;      // the thread touches nothing any more
};

struct Workers
{
    std::mutex mutex;
    std::list<Worker> list; // nodes keep their address while spliced
};

Workers &workers()
{
    // Never destroyed: a thread still listed at exit must not take the process with it.
    static auto *registry = new Workers;
    return *registry;
}

thread_local const Thread *currentThread = nullptr;

void joinAll(std::list<Worker> &taken)
{
    for (Worker &worker : taken)
        if (worker.thread.joinable())
            worker.thread.join();
}

} // namespace

void stopWorkers()
{
    Workers &registry = workers();
    for (;;) {
        std::list<Worker> taken;
        {
            std::lock_guard guard(registry.mutex);
            for (Worker &worker : registry.list)
                if (worker.object)
                    worker.object->terminate();
            taken.splice(taken.end(), registry.list);
        }
        if (taken.empty())
            return;
        joinAll(taken);
    }
}

bool currentTerminated() { return currentThread && currentThread->isTerminated(); }

int workerCount()
{
    Workers &registry = workers();
    std::lock_guard guard(registry.mutex);
    return static_cast<int>(registry.list.size());
}

Thread::Thread(const QString &name) : m_name(name) {}

Thread::~Thread()
{
    if (!m_freeOnTerminate)
        terminateAndWait();
}

void Thread::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_freeOnTerminate) {
        startOwned();
        return;
    }
    m_thread = std::thread([this] { run(); });
}

void Thread::startOwned()
{
    Workers &registry = workers();
    std::list<Worker> ended;
    {
        std::lock_guard guard(registry.mutex);
        for (auto it = registry.list.begin(); it != registry.list.end();) {
            auto next = std::next(it);
            if (it->exited)
                ended.splice(ended.end(), registry.list, it);
            it = next;
        }
        Worker &worker = registry.list.emplace_back();
        worker.object = this;
        try {
            // The thread may free this object at any moment from here on.
            worker.thread = std::thread([this, &worker, &registry] {
                run();
                {
                    std::lock_guard done(registry.mutex);
                    worker.object = nullptr;
                }
                finish();
                std::lock_guard done(registry.mutex);
                worker.exited = true;
            });
        } catch (...) {
            registry.list.pop_back();
            throw;
        }
    }
    joinAll(ended);
}

void Thread::run()
{
    ThreadNames::nameCurrentThread(m_name);
    currentThread = this;
    m_threadId.store(ThreadRegistry::currentId());
    try {
        execute();
    } catch (...) {
        m_fatalException = std::current_exception();
        // Nobody waits for this exception: without a report the thread would end unseen.
        CrashReport::reportCaughtException(QStringLiteral("Exception ended the thread"));
    }
    currentThread = nullptr;
    m_finished.store(true);
}

void Thread::finish()
{
    if (m_onTerminate)
        finishOnMainThread();
    else
        delete this;
}

void Thread::finishOnMainThread()
{
    // Whoever lets go last frees the object: the main thread after the handler,
    // or the receiver dropping the call, or this thread when nothing takes it.
    const std::shared_ptr<Thread> owner(this);
    if (MainThreadReceiver *receiver = MainThreadReceiver::instance())
        receiver->queue([owner] { owner->m_onTerminate(); });
}

void Thread::terminate() { m_terminated.store(true); }

void Thread::waitFor()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void Thread::terminateAndWait()
{
    terminate();
    waitFor();
}

std::exception_ptr Thread::fatalException() const { return m_finished.load() ? m_fatalException : nullptr; }

AnonymousThread *AnonymousThread::create(std::function<void()> procedure, const QString &name)
{
    auto *thread = new AnonymousThread(std::move(procedure), name);
    thread->setFreeOnTerminate(true);
    return thread;
}

AnonymousThread::AnonymousThread(std::function<void()> procedure, const QString &name)
    : Thread(name), m_procedure(std::make_shared<std::function<void()>>(std::move(procedure)))
{}

void AnonymousThread::execute()
{
    if (m_procedure && *m_procedure)
        (*m_procedure)();
}

} // namespace ThreadHelper
