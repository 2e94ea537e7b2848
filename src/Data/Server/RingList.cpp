#include "Data/Server/RingList.h"

#include "Helper/Synchelper.h"

RingList::RingList(int capacity) : m_capacity(capacity) {}

void RingList::add(const QString &line)
{
    WriteLock lock(*this);
    // Trim before the append: the list keeps capacity + 1 lines.
    while (m_lines.size() > m_capacity)
        m_lines.removeFirst();
    m_lines.append(line);
}

void RingList::clear()
{
    WriteLock lock(*this);
    m_lines.clear();
}

void RingList::copyTo(QStringList &target) const
{
    target.clear();
    ReadLock lock(*this);
    target.append(m_lines);
    target.detach(); // the caller's copy must not share storage with ours across threads
}
