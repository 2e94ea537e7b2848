#include "Accounts/ConnectingServerCounter.h"

#include "Platform/Synchelper.h"
#include "Platform/ThreadRegistry.h"
#include "Accounts/EngineState.h"

#include <atomic>

namespace {

std::atomic<long long> secondLengthMs{1000};

QString currentThreadText() { return QString::number(ThreadRegistry::currentId()); }

} // namespace

ConnectingServerCounter::ConnectingServerCounter(int limit) : m_limit(limit) {}

void ConnectingServerCounter::setSecondLength(std::chrono::milliseconds length)
{
    secondLengthMs.store(length.count());
}

void ConnectingServerCounter::purge()
{
    WriteLock lock(*this);
    for (qsizetype i = m_connecting.size() - 1; i >= 0; --i) {
        bool ok = false;
        const auto id = m_connecting.at(i).toULongLong(&ok);
        if (!ok || !ThreadRegistry::isAlive(id))
            m_connecting.removeAt(i);
    }
}

void ConnectingServerCounter::acquire(int seconds)
{
    // The check for a free place and the registration happen under one hold of the
    // lock; otherwise two threads could both see the last place free and both take it.
    ReadLock lock(*this);
    purge();
    while (seconds != 0 && m_connecting.size() >= m_limit && !EngineState::isTerminating()) {
        ++m_waiting;
        lock.unlock();
        const bool signalled = m_wakeUp.wait(std::chrono::milliseconds(seconds * secondLengthMs.load()));
        lock.relock();
        --m_waiting;
        if (!signalled)
            seconds = 0;
    }
    const QString self = currentThreadText();
    if (!m_connecting.contains(self))
        m_connecting.append(self);
    // Releases that came while nobody waited merge into one signal: pass it on while
    // places are left, so no waiter sleeps beside a free one.
    if (m_connecting.size() < m_limit)
        m_wakeUp.set();
}

void ConnectingServerCounter::release()
{
    {
        WriteLock lock(*this);
        m_connecting.removeOne(currentThreadText());
    }
    m_wakeUp.set();
}

int ConnectingServerCounter::count() const
{
    ReadLock lock(*this);
    return static_cast<int>(m_connecting.size());
}

int ConnectingServerCounter::waiting() const
{
    ReadLock lock(*this);
    return m_waiting;
}
