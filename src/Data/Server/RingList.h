#pragma once

#include "Platform/SimpleRWSync.h"

#include <QStringList>

// A locked list of lines that drops its oldest ones: after any add it holds at
// most capacity + 1 lines. Each account's query log is one.
class RingList : public TSimpleRWSync
{
public:
    explicit RingList(int capacity);

    void add(const QString &line);
    void clear();
    // Empties the target, then appends all lines, oldest first.
    void copyTo(QStringList &target) const;

private:
    const int m_capacity;
    QStringList m_lines;
};
