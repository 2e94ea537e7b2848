#pragma once

#include "Helper/Synchelper.h"

#include <utility>

// One-line accessors of fields guarded by their object's lock. The copy handed
// out is made while the lock is held.
template <typename T>
T readLocked(const TSimpleRWSync &object, const T &field)
{
    ReadLock guard(object);
    return field;
}

template <typename T, typename V>
void writeLocked(const TSimpleRWSync &object, T &field, V &&value)
{
    WriteLock guard(object);
    field = std::forward<V>(value);
}
