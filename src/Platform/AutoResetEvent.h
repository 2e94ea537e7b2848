#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// An event that wakes one waiter per signal and then clears itself.
class AutoResetEvent
{
public:
    void set();
    // Waits until signalled or until the time has passed; true when signalled.
    bool wait(std::chrono::milliseconds timeout);
    void waitForever();

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_signalled = false;
};
