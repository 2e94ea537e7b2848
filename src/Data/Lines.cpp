/*
 * Keeps text lines under the list's own lock, taken once per operation. A pair of calls such as
 * count() and get() is therefore not one step, and another thread may change the list in between.
 */
#include "Data/Lines.h"

#include "Data/LockedField.h"

int Lines::add(const QString &line)
{
    WriteLock guard(*this);
    m_lines.append(ownCopy(line));
    return static_cast<int>(m_lines.size() - 1);
}

int Lines::replaceLast(const QString &line)
{
    WriteLock guard(*this);
    if (m_lines.isEmpty())
        m_lines.append(ownCopy(line));
    else
        m_lines.last() = ownCopy(line);
    return static_cast<int>(m_lines.size() - 1);
}

void Lines::clear()
{
    WriteLock guard(*this);
    m_lines = QStringList(); // release the storage too: swapped-out mails keep none
}

void Lines::setText(const QString &text)
{
    // Example: "a\r\nb\n\nc" gives "a", "b", "" and "c". The CR at 1 ends "a" and skips the LF at
    // 2, so CR LF counts as one break, not two.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    assign(lines);
}

void Lines::assign(const QStringList &lines)
{
    // Copied before locking, so readers wait only for the swap; the old lines are freed after the
    // lock is released.
    QStringList copy = ownCopy(lines);
    WriteLock guard(*this);
    m_lines.swap(copy);
}

int Lines::count() const
{
    ReadLock guard(*this);
    return static_cast<int>(m_lines.size());
}

QString Lines::get(int i) const
{
    ReadLock guard(*this);
    if (i < 0 || i >= m_lines.size())
        return {};
    return ownCopy(m_lines.at(i));
}

void Lines::copyTo(QStringList &target) const
{
    ReadLock guard(*this);
    target.clear();
    target.reserve(m_lines.size());
    for (const QString &line : m_lines)
        target.append(ownCopy(line));
}

void Lines::copyRange(QStringList &target, int first, int last) const
{
    ReadLock guard(*this);
    target.clear();
    const int count = static_cast<int>(m_lines.size());
    if (first < 0)
        first = 0;
    // With 5 lines, 1..9 becomes 1..4 and 3..1 becomes 3..4, while a first of 7 leaves the target
    // empty.
    if (last < 0 || last < first || last >= count)
        last = count - 1;
    int i = first;
    while (i < last && i < count - 1 && m_lines.at(i).isEmpty())
        ++i;
    for (; i <= last; ++i)
        target.append(ownCopy(m_lines.at(i)));
}
