/*
 * Keeps one flag under a mutex: set() raises it and the waiter that sees it clears it under the
 * same lock, so signals sent before a wait merge into one.
 */
#include "Platform/AutoResetEvent.h"

void AutoResetEvent::set()
{
    {
        std::lock_guard guard(m_mutex);
        m_signalled = true;
    }
    m_condition.notify_one();
}

bool AutoResetEvent::wait(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(m_mutex);
    if (!m_condition.wait_for(guard, timeout, [this] { return m_signalled; }))
        return false;
    m_signalled = false;
    return true;
}

void AutoResetEvent::waitForever()
{
    std::unique_lock guard(m_mutex);
    m_condition.wait(guard, [this] { return m_signalled; });
    m_signalled = false;
}
