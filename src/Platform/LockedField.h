#pragma once

#include "Platform/Synchelper.h"

#include <QString>
#include <QStringList>

#include <utility>

// Strings that cross threads are handed over as copies of their own, never as
// shared data: Qt counts shared string data inside its library, where the
// thread sanitizer cannot see it, so a string freed on one thread after another
// thread let go of its share looks like a race.
inline QString ownCopy(const QString &text)
{
    QString copy = text;
    copy.detach();
    return copy;
}

inline QStringList ownCopy(const QStringList &lines)
{
    QStringList copy;
    copy.reserve(lines.size());
    for (const QString &line : lines)
        copy.append(ownCopy(line));
    return copy;
}

template <typename T>
T ownCopy(const T &value)
{
    return value;
}

// One-line accessors of fields guarded by their object's lock. The copy handed
// out or stored is made while the lock is held.
template <typename T>
T readLocked(const TSimpleRWSync &object, const T &field)
{
    ReadLock guard(object);
    return ownCopy(field);
}

template <typename T, typename V>
void writeLocked(const TSimpleRWSync &object, T &field, V &&value)
{
    WriteLock guard(object);
    field = ownCopy(std::forward<V>(value));
}
