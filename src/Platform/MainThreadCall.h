#pragma once

#include <functional>

// Runs work on the main thread: at once when called there, otherwise queued to
// the main-thread receiver (the class library's Queue without a thread).
namespace MainThreadCall {

bool isMainThread();
// Whether run() can deliver a call from this thread right now.
bool canRun();
// False, with the call dropped, when no receiver exists to take it to the main thread.
bool run(std::function<void()> call);

} // namespace MainThreadCall
