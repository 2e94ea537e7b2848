#include "Mail/CacheWriter.h"

#include <algorithm>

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

int CacheWriter::defaultThreads()
{
    // Writing is short next to fetching: a few threads keep up with many accounts.
    return int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
}

void CacheWriter::submit(quint64 key, Job job, Done done)
{
    std::vector<std::pair<Job, Done>> jobs;
    jobs.emplace_back(std::move(job), std::move(done));
    submit(key, std::move(jobs));
}

void CacheWriter::submit(quint64 key, std::vector<std::pair<Job, Done>> &&jobs)
{
    if (jobs.empty())
        return;
    Queue &queue = m_queues[std::size_t(key % m_queues.size())];
    {
        std::lock_guard start(m_startMutex);
        if (!queue.thread.joinable())
            queue.thread = std::thread([this, &queue] { run(queue); });
    }
    {
        std::lock_guard guard(queue.mutex);
        for (auto &job : jobs)
            queue.jobs.push_back(std::move(job));
    }
    queue.changed.notify_one();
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
        for (; !taken.empty(); taken.pop_front()) {
            auto &[job, done] = taken.front();
            bool written = false;
            try {
                written = job();
            } catch (...) {
                // An allocation failing in the encoding: the file is simply not written.
            }
            if (done)
                done(written);
        }
    }
}
