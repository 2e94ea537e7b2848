#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

// Processes the main thread's events until the condition holds; false when it
// still does not after the (generous) limit.
inline bool waitFor(const std::function<bool()> &condition, int limitMs = 30000)
{
    QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}
