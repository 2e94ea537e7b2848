#include "Mail/CacheWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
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
    if (jobs.empty())
        return;
    std::vector<bool> touched(m_queues.size(), false);
    for (const Keyed &job : jobs)
        touched[std::size_t(job.key % m_queues.size())] = true;
    {
        // Every thread first: a failed start leaves all jobs with the caller.
        std::lock_guard start(m_startMutex);
        for (std::size_t i = 0; i < m_queues.size(); ++i) {
            if (!touched[i] || m_queues[i].thread.joinable())
                continue;
            if (threadStartsFail.load())
                throw std::system_error(EAGAIN, std::generic_category(), "no writer thread");
            m_queues[i].thread = std::thread([this, &queue = m_queues[i]] { run(queue); });
        }
    }
    for (std::size_t i = 0; i < m_queues.size(); ++i) {
        if (!touched[i])
            continue;
        Queue &queue = m_queues[i];
        {
            std::lock_guard guard(queue.mutex);
            for (Keyed &job : jobs)
                if (job.key % m_queues.size() == i)
                    queue.jobs.emplace_back(std::move(job.job), std::move(job.done));
        }
        queue.changed.notify_one();
    }
    jobs.clear();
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
