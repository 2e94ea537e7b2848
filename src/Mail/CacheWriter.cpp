#include "Mail/CacheWriter.h"

#include <algorithm>
#include <atomic>
#include <system_error>

CacheWriter::CacheWriter(int threads) : m_queues(std::size_t(std::max(1, threads))) {}

CacheWriter::~CacheWriter()
{
    for (Queue &queue : m_queues) {
        {
            std::lock_guard guard(queue.mutex);
            queue.stopping = true;
        }
        queue.changed.notify_all();
    }
    for (Queue &queue : m_queues) {
        if (queue.thread.joinable())
            queue.thread.join();
    }
}

namespace {
std::atomic<bool> threadStartsFail{false};
} // namespace

void CacheWriter::failThreadStartsForTesting(bool fail) { threadStartsFail.store(fail); }

int CacheWriter::defaultThreads()
{
    // Writing is short next to fetching: a few threads keep up with many accounts.
    return int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
}

void CacheWriter::submit(quint64 key, Job job, Done done)
{
    std::vector<Keyed> jobs;
    jobs.push_back(Keyed{key, std::move(job), std::move(done)});
    submit(std::move(jobs));
}

void CacheWriter::submit(std::vector<Keyed> &&jobs)
{
    const auto queueOf = [this](const Keyed &job) { return std::size_t(job.key % m_queues.size()); };
    std::vector<bool> touched(m_queues.size(), false);
    for (const Keyed &job : jobs)
        touched[queueOf(job)] = true;
    std::vector<bool> running(m_queues.size(), false);
    {
        std::lock_guard start(m_startMutex);
        for (std::size_t i = 0; i < m_queues.size(); ++i) {
            if (touched[i] && !m_queues[i].thread.joinable())
                startThread(m_queues[i]);
            running[i] = m_queues[i].thread.joinable();
        }
    }
    for (std::size_t i = 0; i < m_queues.size(); ++i) {
        if (!touched[i] || !running[i])
            continue;
        Queue &queue = m_queues[i];
        {
            std::lock_guard guard(queue.mutex);
            for (Keyed &job : jobs)
                if (queueOf(job) == i)
                    queue.jobs.emplace_back(std::move(job.job), std::move(job.done));
        }
        queue.changed.notify_one();
    }
    // A queue whose thread could not be started (a limit on the process's
    // threads) has never had a job: its jobs run here, in their order, rather
    // than not at all, and cannot overtake a job of their key.
    for (const Keyed &job : jobs)
        if (!running[queueOf(job)])
            runJob(job.job, job.done);
    jobs.clear();
}

void CacheWriter::startThread(Queue &queue)
{
    if (threadStartsFail.load())
        return;
    try {
        queue.thread = std::thread([this, &queue] { run(queue); });
    } catch (const std::system_error &) {
        // Tried again at the next submit that gives this queue jobs.
    }
}

void CacheWriter::run(Queue &queue)
{
    std::deque<std::pair<Job, Done>> taken;
    for (;;) {
        {
            std::unique_lock guard(queue.mutex);
            queue.changed.wait(guard, [&queue] { return queue.stopping || !queue.jobs.empty(); });
            if (queue.jobs.empty())
                return;             // stopping, and every job has run
            taken.swap(queue.jobs); // all that is queued: run without waking again
        }
        for (; !taken.empty(); taken.pop_front())
            runJob(taken.front().first, taken.front().second);
    }
}

void CacheWriter::runJob(const Job &job, const Done &done)
{
    bool written = false;
    try {
        written = job();
    } catch (...) {
        // An allocation failing in the encoding: the file is simply not written.
    }
    if (done)
        done(written);
}
