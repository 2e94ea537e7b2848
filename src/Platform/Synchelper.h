#pragma once

#include "Platform/SimpleRWSync.h"

// Scoped guards that hold a shared object's lock for one access. Both enter the
// same re-entrant monitor (TSimpleRWSync).
class ReadLock
{
public:
    explicit ReadLock(const TSimpleRWSync &object) : m_lock(object)
    {
        m_lock.beginRead();
        m_held = true;
    }
    ~ReadLock() { unlock(); }
    ReadLock(const ReadLock &) = delete;
    ReadLock &operator=(const ReadLock &) = delete;

    void unlock()
    {
        if (!m_held)
            return;
        m_held = false;
        m_lock.endRead();
    }
    // Only after unlock(): for code that waits for another thread inside a guarded block.
    void relock()
    {
        m_lock.beginRead();
        m_held = true;
    }

private:
    const TSimpleRWSync &m_lock;
    bool m_held = false;
};

class WriteLock
{
public:
    explicit WriteLock(const TSimpleRWSync &object) : m_lock(object)
    {
        m_lock.beginWrite();
        m_held = true;
    }
    ~WriteLock()
    {
        if (m_held) {
            m_held = false;
            m_lock.endWrite();
        }
    }
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

private:
    bool m_held = false;
    const TSimpleRWSync &m_lock;
};
