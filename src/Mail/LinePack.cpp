/*
 * Packs lines into one byte buffer and moves a pack between its two forms. split() builds
 * consecutive lines in one go, while appendLineOf() can start a selection that only records
 * positions in another pack's buffer. Steps that add bytes or cut the buffer call own() first,
 * which lays a selection out consecutively and replaces shared storage, so packs sharing the old
 * buffer keep their lines.
 */
#include "Mail/LinePack.h"

#include <cstring>
#include <stdexcept>

namespace {

// Calls line(start, length) for each line of the text, cut as LinePack::split
// describes. Line ends are found with memchr, which reads many bytes at a time.
template <typename Line>
void forEachLine(QByteArrayView text, Line &&line)
{
    const char *bytes = text.data();
    const qsizetype size = text.size();
    qsizetype position = 0;
    while (position < size) {
        const void *found = std::memchr(bytes + position, '\n', size_t(size - position));
        const qsizetype lf = found ? static_cast<const char *>(found) - bytes : size;
        // Up to the LF, every CR ends a line; one right before the LF pairs with it.
        qsizetype start = position;
        // Set anew for each CR, so only one directly before the LF counts. In a CR LF b CR c, the
        // CR at 1 yields "a" and moves start to the LF at 2, which then adds no line; the rest has
        // no LF, so the CR at 4 yields "b" and the tail "c".
        bool crBeforeLf = false;
        while (start < lf) {
            const void *cr = std::memchr(bytes + start, '\r', size_t(lf - start));
            if (!cr)
                break;
            const qsizetype at = static_cast<const char *>(cr) - bytes;
            line(start, at - start);
            start = at + 1;
            crBeforeLf = found && start == lf;
        }
        if (!found) {
            if (start < size)
                line(start, size - start);
            return;
        }
        if (!crBeforeLf)
            line(start, lf - start);
        position = lf + 1;
    }
}

// A copy of the bytes in a buffer of its own, made here rather than by a
// detach inside Qt's library (see LockedField.h).
QByteArray ownCopy(const QByteArray &bytes, qsizetype room)
{
    // Allocating the full room and then lowering the size keeps the spare capacity for later
    // appends.
    QByteArray copy(qMax(room, bytes.size()), Qt::Uninitialized);
    std::memcpy(copy.data(), bytes.constData(), size_t(bytes.size()));
    copy.resize(bytes.size());
    return copy;
}

QList<quint32> ownCopy(const QList<quint32> &words)
{
    QList<quint32> copy;
    copy.resize(words.size());
    // An empty list may have no storage, and memcpy must not get a null pointer even for zero
    // bytes.
    if (!words.isEmpty())
        std::memcpy(copy.data(), words.constData(), size_t(words.size()) * sizeof(quint32));
    return copy;
}

} // namespace

void LinePack::own()
{
    // bytes(i) still reads the old buffer and positions, so the new ones are built aside and
    // installed after the loop. Selected lines at 10 to 14 and 20 to 23 become one buffer of 7
    // bytes with ends 4 and 7.
    if (m_selects) {
        const qsizetype lines = count();
        QByteArray data(totalBytes(), Qt::Uninitialized);
        QList<quint32> ends;
        ends.reserve(lines);
        char *out = data.data();
        qsizetype at = 0;
        for (qsizetype i = 0; i < lines; ++i) {
            const QByteArrayView line = bytes(i);
            if (!line.isEmpty())
                std::memcpy(out + at, line.data(), size_t(line.size()));
            at += line.size();
            ends.append(quint32(at) | (m_ends.at(i) & wideMark));
        }
        m_data = std::move(data);
        m_ends = std::move(ends);
        m_starts = QList<quint32>();
        m_selects = false;
        return;
    }
    if (!m_data.isDetached())
        m_data = ownCopy(m_data, m_data.capacity());
    if (!m_ends.isDetached())
        m_ends = ownCopy(m_ends);
}

char *LinePack::appendRoom(qsizetype size, bool wide)
{
    own();
    const qsizetype at = m_data.size();
    // Subtracting avoids an overflowing sum, and the limit keeps every end clear of the wideMark
    // bit. The throw comes before the sizes change.
    if (size > maxBytes - at)
        throw std::length_error("more lines than one line store holds");
    m_data.resize(at + size);
    m_ends.append(quint32(at + size) | (wide ? wideMark : 0u));
    return m_data.data() + at;
}

void LinePack::append(QByteArrayView bytes, bool wide)
{
    char *room = appendRoom(bytes.size(), wide);
    if (!bytes.isEmpty())
        std::memcpy(room, bytes.data(), size_t(bytes.size()));
}

void LinePack::appendLineOf(const LinePack &other, qsizetype i)
{
    // The shared reference keeps the buffer alive and makes the other pack copy before it changes,
    // so the recorded positions stay valid.
    if (isEmpty() && !m_selects) {
        QByteArray shared(other.m_data);
        m_data = std::move(shared);
        m_ends = QList<quint32>();
        m_starts = QList<quint32>();
        m_selects = true;
    }
    // Positions mean something only in the same buffer, hence the pointer comparison. A line from
    // elsewhere goes through append(), which ends the selection.
    if (m_selects && m_data.constData() == other.m_data.constData()) {
        m_starts.append(quint32(other.start(i)));
        m_ends.append(other.m_ends.at(i)); // the end in that buffer, and the wide mark
        return;
    }
    append(other.bytes(i), other.isWide(i));
}

void LinePack::removeLast()
{
    if (isEmpty())
        return;
    // A selection drops only its positions: the buffer also holds lines that are not its own.
    if (m_selects) {
        m_starts.removeLast();
        m_ends.removeLast();
        return;
    }
    own();
    // The start of the last line is the end before it, so it is read before the entry goes: ends 3
    // and 5 cut the data to 3.
    m_data.truncate(start(count() - 1));
    m_ends.removeLast();
}

void LinePack::clear()
{
    m_data = QByteArray();
    m_ends = QList<quint32>();
    m_starts = QList<quint32>();
    m_selects = false;
}

void LinePack::squeeze()
{
    // A shared buffer stays as it is: squeezing it would copy it.
    if (!m_selects && m_data.isDetached() && m_data.capacity() > m_data.size())
        m_data.squeeze();
    if (m_ends.isDetached() && m_ends.capacity() > m_ends.size())
        m_ends.squeeze();
    if (m_starts.isDetached() && m_starts.capacity() > m_starts.size())
        m_starts.squeeze();
}

void LinePack::reserve(qsizetype lines, qsizetype bytes)
{
    own();
    if (bytes > m_data.capacity())
        m_data.reserve(bytes);
    if (lines > m_ends.capacity())
        m_ends.reserve(lines);
}

LinePack LinePack::split(QByteArrayView text)
{
    qsizetype lines = 0;
    qsizetype total = 0;
    // A first pass only measures, so the second fills storage allocated once at its final size.
    // Both use the same cutter and therefore agree.
    forEachLine(text, [&](qsizetype, qsizetype length) {
        ++lines;
        total += length;
    });
    if (total > maxBytes)
        throw std::length_error("more lines than one line store holds");
    LinePack pack;
    if (lines == 0)
        return pack;
    pack.m_data = QByteArray(total, Qt::Uninitialized);
    pack.m_ends.reserve(lines);
    char *out = pack.m_data.data();
    const char *in = text.data();
    qsizetype at = 0;
    forEachLine(text, [&](qsizetype start, qsizetype length) {
        if (length > 0)
            std::memcpy(out + at, in + start, size_t(length));
        at += length;
        pack.m_ends.append(quint32(at));
    });
    return pack;
}

qsizetype LinePack::totalBytes() const
{
    if (!m_selects)
        return isEmpty() ? 0 : end(count() - 1);
    // Selected lines may lie apart in the buffer, so the last end says nothing about the total and
    // the lengths are summed.
    qsizetype total = 0;
    for (qsizetype i = 0; i < count(); ++i)
        total += end(i) - start(i);
    return total;
}
