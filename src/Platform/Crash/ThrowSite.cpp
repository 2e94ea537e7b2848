/*
 * Keeps, per thread, the type and stack of the latest throw. The wrapper records them before
 * passing control to the real __cxa_throw, and framesOfLastThrow hands out a copy if the type
 * matches. A new throw overwrites the record, so it must be read before the thread throws again.
 */
#include "Platform/Crash/ThrowSite.h"

#include <algorithm>
#include <cstring>
#include <execinfo.h>

namespace {

constexpr int maximumFrames = 64;

struct LastThrow
{
    const std::type_info *type = nullptr;
    void *frames[maximumFrames];
    int count = 0;
};

thread_local LastThrow lastThrow;

} // namespace

extern "C" {

[[noreturn]] void __real___cxa_throw(void *object, std::type_info *type, void (*destructor)(void *));

[[noreturn]] void __wrap___cxa_throw(void *object, std::type_info *type, void (*destructor)(void *))
{
    // No allocation here: the exception may be std::bad_alloc.
    const int count = backtrace(lastThrow.frames, maximumFrames);
    // From the throwing function on (a sanitizer's wrapper of backtrace() adds a frame).
    int first = std::min(count, 1);
    for (int i = 0; i < count; ++i) {
        if (lastThrow.frames[i] == __builtin_return_address(0)) {
            first = i;
            break;
        }
    }
    // Source and target overlap, hence memmove: with 10 frames and first = 2, entries 2 to 9 move
    // to 0 to 7.
    std::memmove(lastThrow.frames, lastThrow.frames + first, sizeof(void *) * std::size_t(count - first));
    lastThrow.count = count - first;
    lastThrow.type = type;
    __real___cxa_throw(object, type, destructor);
}

} // extern "C"

namespace ThrowSite {

std::vector<void *> framesOfLastThrow(const std::type_info *type)
{
    if (!type || !lastThrow.type || *lastThrow.type != *type)
        return {};
    return std::vector<void *>(lastThrow.frames, lastThrow.frames + lastThrow.count);
}

} // namespace ThrowSite
