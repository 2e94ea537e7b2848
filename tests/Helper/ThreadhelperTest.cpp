/*
 * Follows threads through their whole life: the start on request, the stop flag, exceptions kept
 * for the creator, the termination handler, objects that free themselves, and the list of workers
 * that stopWorkers() ends and joins. The bodies record what they see, and the tests read it after
 * a join or wait for an atomic flag. A thread that frees itself cannot be asked anything later, so
 * such tests watch a weak_ptr, a counter in a destructor or flags of their own. The worker list is
 * shared by the whole process, so a test that counts it first empties it or waits for it to
 * shrink.
 */
#include "Platform/Threadhelper.h"

#include "Services/HttpRequestThread.h"
#include "Platform/MainThreadReceiver.h"
#include "Platform/ThreadNames.h"
#include "support/SilentServer.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <memory>
#include <stdexcept>
#include <thread>

using ThreadHelper::AnonymousThread;
using ThreadHelper::Thread;

namespace {

// The body reads a member of the subclass: it must never run before that member
// is constructed.
class CountingThread : public Thread
{
public:
    CountingThread() : Thread(QStringLiteral("countingThread")), m_ready(true) {}
    // The thread has to be joined here and not in the base class: by the time that destructor
    // runs, the members the body uses are already gone.
    ~CountingThread() override { terminateAndWait(); }
    // The body writes this and nameSeen without a lock, so they may be read only after the thread
    // has been joined.
    bool sawReady = false;
    QString nameSeen;

protected:
    void execute() override
    {
        // Both values are recorded before the loop looks at the flag, so they are set even when
        // the stop is requested before the body begins.
        sawReady = m_ready;
        nameSeen = ThreadNames::nameOf(ThreadRegistry::currentId());
        while (!isTerminated())
            std::this_thread::yield();
    }

private:
    bool m_ready;
};

class ThrowingThread : public Thread
{
public:
    ThrowingThread() : Thread(QStringLiteral("throwing")) {}
    ~ThrowingThread() override { terminateAndWait(); }

protected:
    void execute() override { throw std::runtime_error("broken body"); }
};

} // namespace

TEST(Thread, StartsOnlyWhenAskedAndRunsUnderItsName)
{
    CountingThread thread;
    EXPECT_FALSE(thread.isStarted());
    EXPECT_EQ(thread.threadId(), 0u);
    thread.start();
    thread.terminateAndWait();
    EXPECT_TRUE(thread.isFinished());
    EXPECT_TRUE(thread.sawReady);
    EXPECT_EQ(thread.nameSeen, QStringLiteral("countingThread"));
    EXPECT_FALSE(ThreadRegistry::isAlive(thread.threadId()));
}

TEST(Thread, AnExceptionEndsOnlyThatThreadAndIsKept)
{
    ThrowingThread thread;
    thread.start();
    // The body ends by itself with its exception, so no stop request is needed, only the join
    // before the result is read.
    thread.waitFor();
    ASSERT_TRUE(thread.isFinished());
    // Rethrowing a null exception_ptr is undefined, so the test must stop here if none was kept.
    ASSERT_TRUE(thread.fatalException());
    try {
        std::rethrow_exception(thread.fatalException());
        FAIL() << "not rethrown";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "broken body");
    }
}

// The destructor calls terminateAndWait() although there is nothing to join; it must return
// instead of waiting for an end that never comes.
TEST(Thread, DestroyingAThreadThatNeverStartedIsHarmless)
{
    CountingThread thread;
    EXPECT_FALSE(thread.isFinished());
}

TEST(AnonymousThread, RunsItsProcedureOnceUnderItsNameAndFreesItself)
{
    std::promise<QString> nameSeen;
    auto owned = std::make_shared<int>(0);
    std::weak_ptr<int> watch = owned;
    AnonymousThread::create(
        [&nameSeen, owned] {
            ++*owned;
            nameSeen.set_value(ThreadNames::nameOf(ThreadRegistry::currentId()));
        },
        QStringLiteral("saveMail"))
        ->start();
    // The procedure holds its own copy of the pointer. Once this one is dropped, watch expires
    // exactly when the procedure is destroyed.
    owned.reset();
    EXPECT_EQ(nameSeen.get_future().get(), QStringLiteral("saveMail"));
    // The procedure (and what it captured) is released when the thread frees itself.
    for (int i = 0; i < 500 && !watch.expired(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The loop gives up after 500 pauses of 2 ms, at least one second, so a procedure that is
    // never released fails the test here instead of hanging it.
    EXPECT_TRUE(watch.expired());
}

// An exception that left the thread's function would end the whole process through std::terminate.
// There is no value to compare; the process only has to survive.
TEST(AnonymousThread, AThrowingProcedureDoesNotAffectItsCreator)
{
    std::promise<void> started;
    AnonymousThread::create(
        [&started] {
            started.set_value();
            throw std::runtime_error("lost");
        },
        QStringLiteral("thrower"))
        ->start();
    started.get_future().wait();
    SUCCEED();
}

namespace {

// Reports what happened to it through shared flags, which outlive the object.
struct TerminationRecord
{
    std::atomic<bool> bodyDone{false};
    std::atomic<bool> handlerRan{false};
    // Takes the value bodyDone has at the moment the handler runs, which proves the order: the
    // body first, then the handler.
    std::atomic<bool> handlerSawBodyDone{false};
    std::atomic<bool> handlerOnMainThread{false};
    std::atomic<bool> destroyed{false};
};

class ReportingThread : public Thread
{
public:
    explicit ReportingThread(TerminationRecord &record) : Thread(QStringLiteral("reportingThread")), m_record(record)
    {
        // From start() on the object may delete itself at any time, so the test must not touch it
        // again and looks only at the record.
        setFreeOnTerminate(true);
        setOnTerminate([this] {
            m_record.handlerSawBodyDone.store(m_record.bodyDone.load());
            m_record.handlerOnMainThread.store(QThread::currentThread() == QCoreApplication::instance()->thread());
            m_record.handlerRan.store(true);
        });
    }
    // This flag is set last: once it is seen, the handler has either run or will not run any more.
    // There is no terminateAndWait() as in the classes above, because the object is freed after
    // its body has ended.
    ~ReportingThread() override { m_record.destroyed.store(true); }

protected:
    void execute() override { m_record.bodyDone.store(true); }

private:
    TerminationRecord &m_record;
};

} // namespace

TEST(Thread, TerminationHandlerRunsOnTheMainThreadAfterTheBodyThenTheObjectIsFreed)
{
    // Has to exist until the handler has been delivered; the next test shows that the handler is
    // dropped without it.
    MainThreadReceiver receiver;
    TerminationRecord record;
    (new ReportingThread(record))->start();
    ASSERT_TRUE(waitFor([&] { return record.destroyed.load(); }));
    EXPECT_TRUE(record.handlerRan.load());
    EXPECT_TRUE(record.handlerSawBodyDone.load());
    EXPECT_TRUE(record.handlerOnMainThread.load());
}

TEST(Thread, WithoutAMainThreadReceiverTheHandlerIsDroppedAndTheObjectStillFreed)
{
    TerminationRecord record;
    (new ReportingThread(record))->start();
    ASSERT_TRUE(waitFor([&] { return record.destroyed.load(); }));
    EXPECT_TRUE(record.bodyDone.load());
    EXPECT_FALSE(record.handlerRan.load());
}

namespace {

// Counts the procedures' captures that are gone: a free thread's object, and
// with it what its procedure holds, goes when the thread ends.
struct Capture
{
    explicit Capture(std::atomic<int> &gone) : gone(gone) {}
    // Runs on whichever thread lets go of the last reference, hence the atomic counter.
    ~Capture() { ++gone; }
    std::atomic<int> &gone;
};

class SilentRequest : public HttpRequestThread
{
public:
    SilentRequest(quint16 port, std::atomic<bool> &asked, std::atomic<bool> &answered)
        : HttpRequestThread(QStringLiteral("silentRequest")), m_port(port), m_asked(asked), m_answered(answered)
    {}

protected:
    void execute() override
    {
        m_asked = true;
        get(QStringLiteral("http://127.0.0.1:%1/version.txt").arg(m_port));
        // Reached only after get() has returned, so a stop has to break off the request before
        // this thread can be joined.
        m_answered = getResultCode() != noAnswer;
    }

private:
    const quint16 m_port;
    // Both flags belong to the test, which has to join this thread before it returns.
    std::atomic<bool> &m_asked;
    std::atomic<bool> &m_answered;
};

} // namespace

TEST(Workers, StoppingEndsAndJoinsEveryFreeThreadAndThoseTheyStart)
{
    ThreadHelper::stopWorkers(); // those of earlier tests
    constexpr int count = 6;
    std::atomic<int> gone{0};
    std::atomic<int> running{0};
    for (int i = 0; i < count; ++i) {
        AnonymousThread::create(
            [&running, &gone, held = std::make_shared<Capture>(gone), nested = i == 0] {
                ++running;
                while (!ThreadHelper::currentTerminated())
                    std::this_thread::yield();
                // A thread that starts another on its way out: that one is joined too.
                if (nested)
                    AnonymousThread::create([held = std::make_shared<Capture>(held->gone)] {},
                                            QStringLiteral("nestedWorker"))
                        ->start();
            },
            QStringLiteral("worker"))
            ->start();
    }
    // The stop must meet all six workers inside their loops, so the test waits until each of them
    // has reported in.
    ASSERT_TRUE(waitFor([&] { return running.load() == count; }));
    EXPECT_EQ(gone.load(), 0);
    EXPECT_EQ(ThreadHelper::workerCount(), count);

    ThreadHelper::stopWorkers();
    // Six workers and the one started by the first of them held one Capture each, which makes 7.
    // The nested thread starts only after the stop has been requested, so joining just the threads
    // listed at the beginning would leave it out.
    EXPECT_EQ(gone.load(), count + 1) << "a worker or what it held outlived the stop";
    EXPECT_EQ(ThreadHelper::workerCount(), 0);
    EXPECT_FALSE(ThreadHelper::currentTerminated()) << "the main thread is no worker";
}

TEST(Workers, EndedThreadsAreJoinedAsNewOnesStart)
{
    std::atomic<int> gone{0};
    for (int i = 0; i < 50; ++i)
        AnonymousThread::create([held = std::make_shared<Capture>(gone)] {}, QStringLiteral("shortWorker"))->start();
    ASSERT_TRUE(waitFor([&] { return gone.load() == 50; }));
    // A thread is marked ended a moment after what it held is gone: each start
    // joins those marked by then, so the list shrinks to the newest.
    EXPECT_TRUE(waitFor([] {
        AnonymousThread::create([] {}, QStringLiteral("shortWorker"))->start();
        return ThreadHelper::workerCount() <= 1;
    })) << "ended threads stay listed: "
        << ThreadHelper::workerCount();
    // The newest thread may still be listed here, and no later start would join it.
    ThreadHelper::stopWorkers();
    EXPECT_EQ(ThreadHelper::workerCount(), 0);
}

TEST(Workers, AWebRequestWaitingForASilentServerEndsWhenTheWorkersStop)
{
    SilentServer server; // a web server that never answers
    ASSERT_NE(server.port, 0);
    std::atomic<bool> asked{false};
    std::atomic<bool> answered{false};
    (new SilentRequest(server.port, asked, answered))->start();
    ASSERT_TRUE(waitFor([&] { return asked.load(); }));
    // The request's own limits are far longer than this one.
    QElapsedTimer timer;
    // Only the stop is timed, not the start of the thread or its way to the request.
    timer.start();
    ThreadHelper::stopWorkers();
    EXPECT_LT(timer.elapsed(), 10000) << "the stop waited for the request's own time-out";
    // The thread has been joined, so the flag is final: false means that the request ended without
    // an answer.
    EXPECT_FALSE(answered.load());
}
