#include "Accounts/RingList.h"

#include "Platform/LockedField.h"
#include "Platform/Synchelper.h"
#include "Platform/Crash/StackTrace.h"

#include <cstring>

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

void RingList::addTrace(const std::vector<void *> &frames)
{
    Entry entry;
    entry.kind = Entry::Kind::Trace;
    entry.bytes = QByteArray(reinterpret_cast<const char *>(frames.data()), qsizetype(frames.size() * sizeof(void *)));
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
    // Made into text outside the lock: a check goes on adding meanwhile. The
    // entries are copied one by one, not the list: a list shared with the
    // reader would be changed in place by the next add once the reader lets it
    // go, and Qt's check whether it is still shared does not order the
    // reader's last look before that change.
    std::vector<Entry> entries;
    {
        ReadLock lock(*this);
        entries.assign(m_entries.cbegin(), m_entries.cend());
    }
    target.reserve(qsizetype(entries.size()));
    for (const Entry &entry : entries) {
        switch (entry.kind) {
        case Entry::Kind::Text: target.append(ownCopy(entry.text)); break;
        case Entry::Kind::Trace: target.append(traceText(entry.bytes)); break;
        case Entry::Kind::Sent:
        case Entry::Kind::Received:
            target.append(trafficLine(entry.kind == Entry::Kind::Sent, entry.bytes, entry.cut));
            break;
        }
    }
}

QString RingList::traceText(const QByteArray &frameBytes)
{
    std::vector<void *> frames(std::size_t(frameBytes.size()) / sizeof(void *));
    std::memcpy(frames.data(), frameBytes.constData(), frames.size() * sizeof(void *));
    return StackTrace::traceText(frames);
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
