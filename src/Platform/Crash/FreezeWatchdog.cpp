/*
 * Watches the main thread's event loop from a second thread and reports when it stops answering. A
 * timer stamps m_lastBeat; watch() wakes once per beat interval, compares the age of the stamp
 * with the threshold and calls reportFreeze() once per freeze, which signals the frozen thread to
 * record its own stack. m_mutex guards the stamp, the flags and the report count. start() must be
 * called on the thread to be watched, since it takes the calling thread as the target.
 */
#include "Platform/Crash/FreezeWatchdog.h"

#include "Platform/Crash/CrashReport.h"
#include "Platform/Crash/StackTrace.h"
#include "Platform/ThreadNames.h"

#include <atomic>
#include <csignal>
#include <execinfo.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int maximumFrames = 128;
constexpr auto sampleTimeout = std::chrono::seconds(2);

// The main thread's stack, taken by a signal handler on the main thread itself.
struct StackSample
{
    void *frames[maximumFrames];
    std::atomic<int> count{0};
    void *interrupted = nullptr;
    // Posted by the handler once the other fields are filled. sem_post() may be called from a
    // signal handler, which locking a mutex may not.
    sem_t taken;
    StackSample() { sem_init(&taken, 0, 0); }
} sample;

int sampleSignal() { return SIGRTMIN + 4; }

void onSampleSignal(int, siginfo_t *, void *context)
{
    // The calls below may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    sample.count.store(backtrace(sample.frames, maximumFrames));
    sample.interrupted = StackTrace::interruptedProgramCounter(context);
    sem_post(&sample.taken);
    errno = saved;
}

bool waitForSample()
{
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    // sem_timedwait() takes an absolute time, so a retry after EINTR keeps the same deadline.
    deadline.tv_sec += sampleTimeout.count();
    while (sem_timedwait(&sample.taken, &deadline) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

} // namespace

// A threshold of 4000 ms gives a beat every 500 ms; below 80 ms the interval stays at 10 ms.
FreezeWatchdog::FreezeWatchdog(std::chrono::milliseconds threshold, QObject *parent)
    // Several beats per threshold, so that a busy but living loop is never taken for a freeze.
    : QObject(parent), m_threshold(threshold),
      m_beatInterval(std::max<std::chrono::milliseconds>(std::chrono::milliseconds(10), threshold / 8))
{
    m_heartbeat.setInterval(m_beatInterval);
    connect(&m_heartbeat, &QTimer::timeout, this, &FreezeWatchdog::beat);
}

FreezeWatchdog::~FreezeWatchdog() { stop(); }

void FreezeWatchdog::start()
{
    if (m_watcher.joinable())
        return;
    m_mainThread = pthread_self();
    m_mainSystemThreadId = long(syscall(SYS_gettid));
    m_mainThreadName = ThreadNames::nameOf(ThreadRegistry::currentId());
    // backtrace() loads its unwinder on first use: not in the sampling handler.
    void *warmUp[2];
    backtrace(warmUp, 2);
    struct sigaction action
    {};
    action.sa_sigaction = onSampleSignal;
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(sampleSignal(), &action, nullptr);
    {
        std::lock_guard guard(m_mutex);
        m_stopping = false;
        // Stamped before the watcher starts, so that time before start() does not count as
        // silence.
        m_lastBeat = std::chrono::steady_clock::now();
    }
    m_heartbeat.start();
    m_watcher = std::thread([this] { watch(); });
}

void FreezeWatchdog::stop()
{
    m_heartbeat.stop();
    {
        // Set under the mutex, so the watcher cannot miss the wake-up between testing m_stopping
        // and going to sleep.
        std::lock_guard guard(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_watcher.joinable())
        m_watcher.join();
}

int FreezeWatchdog::reportCount() const
{
    std::lock_guard guard(m_mutex);
    return m_reportCount;
}

void FreezeWatchdog::beat()
{
    std::lock_guard guard(m_mutex);
    m_lastBeat = std::chrono::steady_clock::now();
    m_reportedThisFreeze = false;
}

void FreezeWatchdog::watch()
{
    ThreadNames::nameCurrentThread(QStringLiteral("FreezeWatchdog"));
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, m_beatInterval, [this] { return m_stopping; })) {
        const auto silence =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_lastBeat);
        if (silence < m_threshold || m_reportedThisFreeze)
            continue;
        // Set before unlocking, so that a beat during the report can clear it again and a later
        // freeze gets its own report.
        m_reportedThisFreeze = true;
        // beat() needs this mutex: holding it while reporting would block a main thread that has
        // just recovered.
        lock.unlock();
        reportFreeze(silence);
        lock.lock();
        ++m_reportCount;
    }
}

void FreezeWatchdog::reportFreeze(std::chrono::milliseconds silence)
{
    CrashReport::Report report;
    report.heading = QStringLiteral("Main thread frozen: no answer for %1 ms").arg(silence.count());
    report.threadName = m_mainThreadName.isEmpty() ? QStringLiteral("main thread") : m_mainThreadName;
    report.systemThreadId = m_mainSystemThreadId;
    // When the signal cannot be sent or no sample arrives in time, the report is still written,
    // without frames.
    if (pthread_kill(m_mainThread, sampleSignal()) == 0 && waitForSample()) {
        // From the interrupted code on: without the sampling handler and the signal trampoline.
        report.frames = StackTrace::framesFrom(sample.frames, sample.count.load(), sample.interrupted, 2);
        report.firstFrameIsExact = true;
    }
    CrashReport::append(report);
}
