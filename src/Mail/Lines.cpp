#include "Mail/Lines.h"

#include "Platform/LockedField.h"

#include <cstring>

namespace LineCodec {

void append(LinePack &pack, QByteArrayView line) { pack.append(line); }

void append(LinePack &pack, QStringView line)
{
    const qsizetype size = line.size();
    if (QtPrivate::isLatin1(line)) {
        char *room = pack.appendRoom(size);
        const char16_t *units = line.utf16();
        for (qsizetype k = 0; k < size; ++k)
            room[k] = char(units[k]);
    } else {
        char *room = pack.appendRoom(size * 2, true);
        std::memcpy(room, line.utf16(), size_t(size) * 2);
    }
}

QString text(const LinePack &pack, qsizetype i)
{
    const QByteArrayView bytes = pack.bytes(i);
    if (bytes.isEmpty())
        return QString();
    if (!pack.isWide(i))
        return QString::fromLatin1(bytes);
    QString wide(bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(wide.data(), bytes.data(), size_t(wide.size()) * 2);
    return wide;
}

QByteArray bytes(const LinePack &pack, qsizetype i)
{
    const QByteArrayView bytes = pack.bytes(i);
    return bytes.isEmpty() ? QByteArray() : bytes.toByteArray();
}

} // namespace LineCodec

namespace {

QString lineAt(const LinePack &pack, qsizetype i, const QString *) { return LineCodec::text(pack, i); }
QByteArray lineAt(const LinePack &pack, qsizetype i, const QByteArray *) { return LineCodec::bytes(pack, i); }

template <typename Line>
Line lineAt(const LinePack &pack, qsizetype i)
{
    return lineAt(pack, i, static_cast<const Line *>(nullptr));
}

template <typename Line>
LinePack packOf(const QList<Line> &lines)
{
    LinePack pack;
    qsizetype bytes = 0;
    for (const Line &line : lines)
        bytes += line.size();
    pack.reserve(lines.size(), bytes);
    for (const Line &line : lines)
        LineCodec::append(pack, line);
    return pack;
}

LinePack split(const QByteArray &text) { return LinePack::split(text); }

// Text lines are cut as LinePack::split cuts bytes.
LinePack split(const QString &text)
{
    LinePack pack;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        LineCodec::append(pack, QStringView(text).sliced(start, i - start));
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        LineCodec::append(pack, QStringView(text).sliced(start));
    return pack;
}

} // namespace

template <typename Line>
int LineStore<Line>::add(const Line &line)
{
    WriteLock guard(*this);
    LineCodec::append(m_lines, line);
    return static_cast<int>(m_lines.count() - 1);
}

template <typename Line>
int LineStore<Line>::replaceLast(const Line &line)
{
    WriteLock guard(*this);
    m_lines.removeLast();
    LineCodec::append(m_lines, line);
    return static_cast<int>(m_lines.count() - 1);
}

template <typename Line>
void LineStore<Line>::clear()
{
    LinePack old;
    {
        WriteLock guard(*this);
        std::swap(old, m_lines); // the storage goes too: swapped-out mails keep none
    }
}

template <typename Line>
void LineStore<Line>::setText(const Line &text)
{
    assign(split(text));
}

template <typename Line>
void LineStore<Line>::assign(const List &lines)
{
    assign(packOf(lines));
}

template <typename Line>
void LineStore<Line>::assign(LinePack lines)
{
    lines.squeeze();
    WriteLock guard(*this);
    std::swap(m_lines, lines);
}

template <typename Line>
int LineStore<Line>::count() const
{
    ReadLock guard(*this);
    return static_cast<int>(m_lines.count());
}

template <typename Line>
Line LineStore<Line>::get(int i) const
{
    ReadLock guard(*this);
    if (i < 0 || i >= m_lines.count())
        return {};
    return lineAt<Line>(m_lines, i);
}

template <typename Line>
void LineStore<Line>::copyTo(List &target) const
{
    ReadLock guard(*this);
    target.clear();
    target.reserve(m_lines.count());
    for (qsizetype i = 0; i < m_lines.count(); ++i)
        target.append(lineAt<Line>(m_lines, i));
}

template <typename Line>
void LineStore<Line>::copyRange(List &target, int first, int last) const
{
    ReadLock guard(*this);
    target.clear();
    const int count = static_cast<int>(m_lines.count());
    if (first < 0)
        first = 0;
    if (last < 0 || last < first || last >= count)
        last = count - 1;
    int i = first;
    while (i < last && i < count - 1 && m_lines.bytes(i).isEmpty())
        ++i;
    for (; i <= last; ++i)
        target.append(lineAt<Line>(m_lines, i));
}

template <typename Line>
LinePack LineStore<Line>::pack() const
{
    ReadLock guard(*this);
    return m_lines;
}

template class LineStore<QString>;
template class LineStore<QByteArray>;
