#pragma once

#include "Platform/SimpleRWSync.h"

#include <QStringList>

// A locked first-in-first-out list of message ids (to delete, or to fetch whole).
// Entries may repeat; look-ups ignore letter case.
class Queue : public TSimpleRWSync
{
public:
    void push(const QString &text);
    // The first entry, removed; "" when the queue is empty.
    QString popFirst();
    bool notEmpty() const;
    void clear();
    // Removes the first entry equal to the text, letter case ignored.
    void remove(const QString &text);

private:
    QStringList m_entries;
};
