#pragma once

#include <mutex>

// The lock every shared model object carries: one re-entrant monitor. Reading and
// writing both enter it, so a reader and a writer exclude each other exactly like
// two writers do, and the holder may enter again without blocking.
class TSimpleRWSync
{
public:
    TSimpleRWSync() = default;
    TSimpleRWSync(const TSimpleRWSync &) = delete;
    TSimpleRWSync &operator=(const TSimpleRWSync &) = delete;
    virtual ~TSimpleRWSync() = default;

    void beginRead() const { m_monitor.lock(); }
    void endRead() const { m_monitor.unlock(); }
    void beginWrite() const { m_monitor.lock(); }
    void endWrite() const { m_monitor.unlock(); }

private:
    mutable std::recursive_mutex m_monitor;
};
