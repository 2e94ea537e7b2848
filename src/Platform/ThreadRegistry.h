#pragma once

#include <cstdint>

// Ids for the threads of this process that are never reused, and whether the
// thread behind an id is still running. Operating-system thread ids can be
// handed to a new thread as soon as the old one ends; ours cannot.
namespace ThreadRegistry {

using ThreadId = std::uint64_t;

// The calling thread's id; a thread gets its id on first call and is counted as
// ended when it exits. 0 is never an id.
ThreadId currentId();

bool isAlive(ThreadId id);

} // namespace ThreadRegistry
