#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Lines held in one buffer: the bytes of each line follow those of the line
// before, without line breaks, and a list records where each line ends. A line
// costs its bytes and four more, however many lines there are: a message of a
// million short lines is two heap blocks, not a million.
//
// A pack may instead select lines of another pack (the header lines of a
// message are lines of its source): it shares that pack's buffer, which stays
// as it is while shared, and records where each of its lines starts too.
//
// A line may be marked wide: its bytes are UTF-16 units in the machine's order.
// Text stores mark the lines that Latin-1 cannot hold (see Lines.h).
//
// A value type without a lock: copies share the buffer until one of them
// changes (copy on write), and each change makes the changed pack's buffer its
// own first.
class LinePack
{
public:
    // The most bytes a pack holds; the last bit of an end marks a wide line.
    static constexpr qsizetype maxBytes = 0x7FFFFFFF;

    qsizetype count() const { return m_ends.size(); }
    bool isEmpty() const { return m_ends.isEmpty(); }
    // The bytes of line i (0 <= i < count()), valid while the pack is unchanged.
    QByteArrayView bytes(qsizetype i) const { return QByteArrayView(m_data.constData() + start(i), end(i) - start(i)); }
    bool isWide(qsizetype i) const { return (m_ends.at(i) & wideMark) != 0; }

    // Appends a line; throws std::length_error past maxBytes.
    void append(QByteArrayView bytes, bool wide = false);
    // Appends a line of the given size and returns where its bytes go.
    char *appendRoom(qsizetype size, bool wide = false);
    // Appends line i of the other pack, sharing the other's buffer when this
    // pack is empty or already selects lines of that buffer, copying it otherwise.
    void appendLineOf(const LinePack &other, qsizetype i);
    void removeLast();
    // Empties the pack and frees its storage.
    void clear();
    // Gives back the room reserved beyond the lines.
    void squeeze();
    void reserve(qsizetype lines, qsizetype bytes);

    // The text cut at CR LF, a lone CR or a lone LF; a final break yields no
    // empty last line.
    static LinePack split(QByteArrayView text);

    // The bytes of every line, for a total size in advance.
    qsizetype totalBytes() const;

private:
    static constexpr quint32 wideMark = 0x80000000u;

    qsizetype start(qsizetype i) const
    {
        return m_selects ? qsizetype(m_starts.at(i)) : i > 0 ? qsizetype(m_ends.at(i - 1) & ~wideMark) : 0;
    }
    qsizetype end(qsizetype i) const { return qsizetype(m_ends.at(i) & ~wideMark); }
    // Makes the buffer this pack's own and its lines consecutive.
    void own();

    QByteArray m_data;
    QList<quint32> m_ends;   // where each line ends in m_data; wideMark set for a wide line
    QList<quint32> m_starts; // where each line starts, for a selection only
    bool m_selects = false;  // m_data is another pack's buffer, of which some lines are this pack's
};
