#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Polls until the condition holds; false when it still does not after the time.
inline bool eventually(const std::function<bool()> &condition,
                       std::chrono::milliseconds within = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}
