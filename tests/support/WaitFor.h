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

// Qt's QTRY_ macros give up inside a GoogleTest test without a failure; these
// wait like them, then check with GoogleTest.
#define EXPECT_SOON(condition, limitMs)                                                                                \
    do {                                                                                                               \
        waitFor([&] { return bool(condition); }, limitMs);                                                             \
        EXPECT_TRUE(condition) << #condition;                                                                          \
    } while (false)
#define EXPECT_SOON_EQ(actual, expected, limitMs)                                                                      \
    do {                                                                                                               \
        waitFor([&] { return (actual) == (expected); }, limitMs);                                                      \
        EXPECT_EQ(actual, expected);                                                                                   \
    } while (false)
