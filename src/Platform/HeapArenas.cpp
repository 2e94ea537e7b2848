#include "Platform/HeapArenas.h"

#include <malloc.h>

namespace HeapArenas {

namespace {
// The main thread's heap and one shared by the workers: their allocations are
// short and the locks of a shared arena are cheap beside a network round trip.
constexpr int arenaCount = 2;
} // namespace

void limit() { mallopt(M_ARENA_MAX, arenaCount); }

void releaseFree() { malloc_trim(0); }

} // namespace HeapArenas
