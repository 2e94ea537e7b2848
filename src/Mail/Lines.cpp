/*
 * Stores lines under a lock and shares no line data with callers: what comes in by reference and
 * what goes out is copied, and a line handed over is detached first. setText() and assign() build
 * the new list before they lock, then swap it in, so readers see the old lines or the new ones,
 * never a mixture.
 */
#include "Mail/Lines.h"

#include "Platform/LockedField.h"

namespace {

// A line kept for long holds no more room than it needs, and no data that
// another owner shares.
template <typename Line>
void makeOwnTight(Line &line)
{
    if (line.capacity() > line.size())
        line.squeeze(); // also detaches
    else
        line.detach();
}

// Lines cross threads as copies of their own (see LockedField.h).
QByteArray ownCopy(const QByteArray &bytes)
{
    // The assignment only shares the data; detach() then makes the real copy, because the source
    // still holds its reference.
    QByteArray copy = bytes;
    copy.detach();
    return copy;
}

template <typename Line>
QList<Line> ownCopies(const QList<Line> &lines)
{
    // Copying the list itself would leave its lines sharing data with the caller's, so each is
    // copied.
    QList<Line> copy;
    copy.reserve(lines.size());
    for (const Line &line : lines)
        copy.append(ownCopy(line));
    return copy;
}

bool isBreak(QChar c) { return c == u'\r' || c == u'\n'; }
bool isBreak(char c) { return c == '\r' || c == '\n'; }

} // namespace

template <typename Line>
int LineStore<Line>::add(const Line &line)
{
    WriteLock guard(*this);
    m_lines.append(ownCopy(line));
    return static_cast<int>(m_lines.size() - 1);
}

template <typename Line>
int LineStore<Line>::add(Line &&line)
{
    // Done before locking, so that a reallocation does not hold up other threads.
    makeOwnTight(line);
    WriteLock guard(*this);
    m_lines.append(std::move(line));
    return static_cast<int>(m_lines.size() - 1);
}

template <typename Line>
int LineStore<Line>::replaceLast(Line &&line)
{
    makeOwnTight(line);
    WriteLock guard(*this);
    if (m_lines.isEmpty())
        m_lines.append(std::move(line));
    else
        m_lines.last() = std::move(line);
    return static_cast<int>(m_lines.size() - 1);
}

template <typename Line>
int LineStore<Line>::replaceLast(const Line &line)
{
    WriteLock guard(*this);
    if (m_lines.isEmpty())
        m_lines.append(ownCopy(line));
    else
        m_lines.last() = ownCopy(line);
    return static_cast<int>(m_lines.size() - 1);
}

template <typename Line>
void LineStore<Line>::clear()
{
    WriteLock guard(*this);
    m_lines = List(); // release the storage too: swapped-out mails keep none
}

template <typename Line>
void LineStore<Line>::setText(const Line &text)
{
    List lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = text.at(i);
        if (!isBreak(c))
            continue;
        lines.append(text.mid(start, i - start));
        // A pair counts as one break: a CR LF CR b gives "a", an empty line and "b".
        if (c == '\r' && i + 1 < size && text.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
    for (Line &line : lines)
        line.detach(); // only a line that is the whole text shares its data
    WriteLock guard(*this);
    // The old lines end up in the local list, which was declared before the guard and so is freed
    // after the lock is released.
    m_lines.swap(lines);
}

template <typename Line>
void LineStore<Line>::assign(const List &lines)
{
    List copy = ownCopies(lines);
    WriteLock guard(*this);
    m_lines.swap(copy);
}

template <typename Line>
int LineStore<Line>::count() const
{
    ReadLock guard(*this);
    return static_cast<int>(m_lines.size());
}

template <typename Line>
Line LineStore<Line>::get(int i) const
{
    ReadLock guard(*this);
    // Another thread may shorten the list between a caller's count() and this call, so an index
    // out of range is an ordinary case.
    if (i < 0 || i >= m_lines.size())
        return {};
    return ownCopy(m_lines.at(i));
}

template <typename Line>
void LineStore<Line>::copyTo(List &target) const
{
    ReadLock guard(*this);
    target.clear();
    target.reserve(m_lines.size());
    for (const Line &line : m_lines)
        target.append(ownCopy(line));
}

template <typename Line>
void LineStore<Line>::copyRange(List &target, int first, int last) const
{
    ReadLock guard(*this);
    target.clear();
    const int count = static_cast<int>(m_lines.size());
    if (first < 0)
        first = 0;
    // On an empty list last becomes -1 and nothing is copied. A last before first also means up to
    // the end: with 4 lines, 2..1 becomes 2..3.
    if (last < 0 || last < first || last >= count)
        last = count - 1;
    int i = first;
    // Stopping at last keeps one line even if all in the range are empty.
    while (i < last && i < count - 1 && m_lines.at(i).isEmpty())
        ++i;
    for (; i <= last; ++i)
        target.append(ownCopy(m_lines.at(i)));
}

// The member templates are defined only here, so these two line types are the ones other sources
// can link against.
template class LineStore<QString>;
template class LineStore<QByteArray>;
