/*
 * Keeps texts in the order they were pushed, each operation under its own read or write lock.
 */
#include "Accounts/Queue.h"

#include "Platform/Synchelper.h"

void Queue::push(const QString &text)
{
    WriteLock lock(*this);
    m_entries.append(text);
}

QString Queue::popFirst()
{
    WriteLock lock(*this);
    // Can be empty even after notEmpty() said true: another thread may take the entry in between.
    return m_entries.isEmpty() ? QString() : m_entries.takeFirst();
}

bool Queue::notEmpty() const
{
    ReadLock lock(*this);
    return !m_entries.isEmpty();
}

void Queue::clear()
{
    WriteLock lock(*this);
    m_entries.clear();
}

void Queue::remove(const QString &text)
{
    WriteLock lock(*this);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).compare(text, Qt::CaseInsensitive) == 0) {
            // Only the first match goes.
            m_entries.removeAt(i);
            return;
        }
    }
}
