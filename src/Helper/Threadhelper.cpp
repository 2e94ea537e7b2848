#include "Helper/Threadhelper.h"

#include "Platform/Crash/CrashReport.h"
#include "Platform/MainThreadReceiver.h"
#include "Platform/ThreadNames.h"

namespace ThreadHelper {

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
        // The thread may free this object at any moment from here on.
        std::thread([this] { run(); }).detach();
        return;
    }
    m_thread = std::thread([this] { run(); });
}

void Thread::run()
{
    ThreadNames::nameCurrentThread(m_name);
    m_threadId.store(ThreadRegistry::currentId());
    try {
        execute();
    } catch (...) {
        m_fatalException = std::current_exception();
        // Nobody waits for this exception: without a report the thread would end unseen.
        CrashReport::reportCaughtException(QStringLiteral("Exception ended the thread"));
    }
    m_finished.store(true);
    if (!m_freeOnTerminate)
        return;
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

void Thread::terminate()
{
    m_terminated.store(true);
}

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

std::exception_ptr Thread::fatalException() const
{
    return m_finished.load() ? m_fatalException : nullptr;
}

AnonymousThread *AnonymousThread::create(std::function<void()> procedure, const QString &name)
{
    auto *thread = new AnonymousThread(std::move(procedure), name);
    thread->setFreeOnTerminate(true);
    return thread;
}

AnonymousThread::AnonymousThread(std::function<void()> procedure, const QString &name)
    : Thread(name), m_procedure(std::make_shared<std::function<void()>>(std::move(procedure)))
{
}

void AnonymousThread::execute()
{
    if (m_procedure && *m_procedure)
        (*m_procedure)();
}

} // namespace ThreadHelper
