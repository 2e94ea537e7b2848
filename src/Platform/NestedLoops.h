#pragma once

#include <functional>

// The event loops the main thread runs inside another one: a modal dialog's
// exec(), a wait that keeps the events going. Each registers for as long as it
// runs, with the way to end it, so that the end of the session can end them
// all and run its shut-down once the stack has unwound to the program's own
// loop. Main thread only.
namespace NestedLoops {

class Scope
{
public:
    // end: asks the loop to return (a dialog's reject, a loop's quit).
    explicit Scope(std::function<void()> end);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
};

// How many of them run now.
int depth();
// Asks each running loop to return, the innermost first; each returns once
// control is back in it.
void endAll();

} // namespace NestedLoops
