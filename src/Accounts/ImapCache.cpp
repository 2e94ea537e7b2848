/*
 * Holds entries in the order added beside a hash from unique id to list index, so lookups work by
 * position and by id. The two must change together; setFilled records only the flag and the total,
 * and clear resets everything.
 */
#include "Accounts/ImapCache.h"

void ImapCache::add(const QString &uid, double received, qint64 size, bool seen)
{
    if (!m_firstByUid.contains(uid)) // the first entry of a unique id answers for it
        m_firstByUid.insert(uid, int(m_entries.size()));
    // A repeated id is still appended and takes a position: adding A, A, B leaves B at position 3,
    // index 2.
    m_entries.append(ImapCacheEntry{uid, received, size, seen});
}

void ImapCache::reserve(qsizetype entries)
{
    m_entries.reserve(entries);
    m_firstByUid.reserve(entries);
}

void ImapCache::clear()
{
    m_entries.clear();
    m_firstByUid.clear();
    m_filled = false;
    m_totalSize = 0;
}

QString ImapCache::getUid(int position) const
{
    return position >= 1 && position <= count() ? m_entries.at(position - 1).uid : QString();
}

qint64 ImapCache::getSize(int position) const
{
    return position >= 1 && position <= count() ? m_entries.at(position - 1).size : -1;
}

const ImapCacheEntry *ImapCache::find(const QString &uid) const
{
    const auto at = m_firstByUid.constFind(uid);
    // Points into the list, so it is valid only until the next add or clear.
    return at == m_firstByUid.cend() ? nullptr : &m_entries.at(*at);
}

bool ImapCache::isSeen(const QString &uid) const
{
    const ImapCacheEntry *entry = find(uid);
    return entry != nullptr && entry->seen;
}

double ImapCache::getReceivedDate(const QString &uid) const
{
    const ImapCacheEntry *entry = find(uid);
    return entry != nullptr ? entry->received : 0;
}

void ImapCache::setFilled(qint64 totalSize)
{
    m_filled = true;
    m_totalSize = totalSize;
}
