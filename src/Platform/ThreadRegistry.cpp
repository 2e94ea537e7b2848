#include "Platform/ThreadRegistry.h"

#include <atomic>
#include <mutex>
#include <unordered_set>

namespace ThreadRegistry {
namespace {

std::mutex &registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unordered_set<ThreadId> &liveIds()
{
    static auto *ids = new std::unordered_set<ThreadId>; // outlives every thread-exit hook
    return *ids;
}

std::atomic<ThreadId> nextId{1};

// Registers the thread on construction and marks it ended when the thread exits.
struct Registration
{
    ThreadId id;
    Registration() : id(nextId.fetch_add(1))
    {
        std::lock_guard guard(registryMutex());
        liveIds().insert(id);
    }
    ~Registration()
    {
        std::lock_guard guard(registryMutex());
        liveIds().erase(id);
    }
};

} // namespace

ThreadId currentId()
{
    thread_local Registration registration;
    return registration.id;
}

bool isAlive(ThreadId id)
{
    std::lock_guard guard(registryMutex());
    return liveIds().count(id) != 0;
}

} // namespace ThreadRegistry
