#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few threads that write cache files for the fetching threads, so that
// encoding and writing a file is not on the path from one fetch to the next.
// A job gets everything it writes by value (never a mail: a mail may be freed
// while its file is written) and reports whether the file is in place. Jobs of
// one key run one after the other in the order they came, on one thread: two
// writes of one file never overtake each other. The threads start with the
// first job; the destructor runs every queued job, then joins them. A writer
// thread is woken once per submit that gives it jobs and then runs every job
// queued by then: jobs handed over together cost each thread one wake-up.
class CacheWriter
{
public:
    using Job = std::function<bool()>;
    // Called on the writing thread with the job's result.
    using Done = std::function<void(bool written)>;

    explicit CacheWriter(int threads = defaultThreads());
    ~CacheWriter();
    CacheWriter(const CacheWriter &) = delete;
    CacheWriter &operator=(const CacheWriter &) = delete;

    struct Keyed
    {
        quint64 key;
        Job job;
        Done done;
    };

    void submit(quint64 key, Job job, Done done);
    // The jobs queued at once, those of one key in their order: one wake-up of
    // each thread they go to. The jobs of a thread that cannot be started run
    // on the caller before this returns.
    void submit(std::vector<Keyed> &&jobs);

    static int defaultThreads();
    // Makes every start of a writer thread fail, as a limit on threads would.
    static void failThreadStartsForTesting(bool fail);

private:
    struct Queue
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::pair<Job, Done>> jobs;
        bool stopping = false;
        std::thread thread;
    };
    void run(Queue &queue);
    // Under m_startMutex; leaves the queue without a thread when none can be had.
    void startThread(Queue &queue);
    // Runs one job and tells its end.
    static void runJob(const Job &job, const Done &done);

    std::mutex m_startMutex;
    std::vector<Queue> m_queues;
};
