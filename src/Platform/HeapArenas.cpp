#include "Platform/HeapArenas.h"

#include <malloc.h>

#include <algorithm>
#include <thread>

namespace HeapArenas {

namespace {
// About one arena per core, at most eight: the start-up load's helpers (one
// per core), the cache writers and the fetching worker each allocate without
// waiting for another's lock, while two hundred account workers still share a
// few arenas instead of keeping what each freed in one of its own.
int arenaCount() { return int(std::clamp(std::thread::hardware_concurrency(), 2u, 8u)); }
} // namespace

void limit() { mallopt(M_ARENA_MAX, arenaCount()); }

void releaseFree() { malloc_trim(0); }

} // namespace HeapArenas
