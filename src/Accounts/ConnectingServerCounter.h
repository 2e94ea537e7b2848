#pragma once

#include "Platform/AutoResetEvent.h"
#include "Platform/SimpleRWSync.h"

#include <QStringList>

#include <chrono>

// Lets at most `limit` worker threads be in the connect-and-login phase at once.
// A further thread waits for a release, but never longer than the given seconds
// without one; then it connects anyway. The limit is a throttle, not a guarantee.
class ConnectingServerCounter : public TSimpleRWSync
{
public:
    explicit ConnectingServerCounter(int limit);

    // Registers the calling thread, first waiting for a free place (see above).
    void acquire(int seconds);
    // Unregisters the calling thread (harmless when it is not registered) and wakes one waiter.
    void release();

    int count() const;
    // How many threads wait for a place now.
    int waiting() const;

    // How long one "second" of acquire() lasts; tests shorten it.
    static void setSecondLength(std::chrono::milliseconds length);

private:
    void purge();

    const int m_limit;
    QStringList m_connecting; // our thread ids as decimal text
    int m_waiting = 0;
    AutoResetEvent m_wakeUp;
};
