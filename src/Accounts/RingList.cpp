#include "Accounts/RingList.h"

#include "Platform/Synchelper.h"

RingList::RingList(int capacity) : m_capacity(capacity) {}

void RingList::append(Entry entry)
{
    WriteLock lock(*this);
    // Trim before the append: the list keeps capacity + 1 lines.
    while (m_entries.size() > m_capacity)
        m_entries.removeFirst();
    m_entries.append(std::move(entry));
}

void RingList::add(const QString &line)
{
    Entry entry;
    entry.text = line;
    append(std::move(entry));
}

void RingList::addTraffic(bool writing, const QByteArray &bytes, bool cut)
{
    Entry entry;
    entry.kind = writing ? Entry::Kind::Sent : Entry::Kind::Received;
    entry.cut = cut;
    entry.bytes = bytes;
    append(std::move(entry));
}

void RingList::clear()
{
    WriteLock lock(*this);
    m_entries.clear();
}

void RingList::copyTo(QStringList &target) const
{
    target.clear();
    ReadLock lock(*this);
    target.reserve(m_entries.size());
    for (const Entry &entry : m_entries) {
        if (entry.kind == Entry::Kind::Text)
            target.append(entry.text);
        else
            target.append(trafficLine(entry.kind == Entry::Kind::Sent, entry.bytes, entry.cut));
    }
    target.detach(); // the caller's copy must not share storage with ours across threads
}

QString RingList::trafficLine(bool writing, QByteArrayView bytes, bool cut)
{
    QString text = QString::fromLatin1(bytes);
    if (cut)
        text += QStringLiteral("...");
    for (QChar &c : text)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    return (writing ? QStringLiteral("> ") : QStringLiteral("< ")) + text;
}
