#pragma once

#include "Mail/LinePack.h"
#include "Platform/SimpleRWSync.h"

#include <QByteArray>
#include <QList>
#include <QString>

// How a line store keeps its lines in a LinePack. Raw bytes as they are; text
// as Latin-1 bytes where every character fits one, as UTF-16 units (a wide
// line) where not. Either way the text read back is the text stored.
namespace LineCodec {

void append(LinePack &pack, QByteArrayView line);
void append(LinePack &pack, QStringView line);
QString text(const LinePack &pack, qsizetype i);
QByteArray bytes(const LinePack &pack, qsizetype i);

} // namespace LineCodec

// A locked list of lines without line-break characters. Every operation holds
// the list's own lock. Line is QByteArray for raw message text (a mail's source
// and header, as the bytes came) and QString for decoded text (its body). The
// lines are packed into one buffer (see LinePack): a line costs its bytes and
// a few more, not a heap block of its own.
template <typename Line>
class LineStore : public TSimpleRWSync
{
public:
    using List = QList<Line>;

    // Appends the line and returns its index.
    int add(const Line &line);
    // Puts the text into the last line, or appends it to an empty list; returns its index.
    int replaceLast(const Line &line);
    void clear();
    // Replaces all lines by the text cut at CR LF, a lone CR or a lone LF; a
    // final break yields no empty last line.
    void setText(const Line &text);
    // Replaces all lines by a copy of the given ones.
    void assign(const List &lines);
    // Replaces all lines by those of the pack, taken as they are.
    void assign(LinePack lines);

    int count() const;
    // Line i, or "" outside the list.
    Line get(int i) const;
    // Empties the target, then appends all lines in order.
    void copyTo(List &target) const;
    // Empties the target, then appends the lines first..last. A negative range
    // means the whole list, a range is cut at the end of the list, and leading
    // empty lines are skipped, but the range's last line is always kept.
    void copyRange(List &target, int first, int last) const;
    // The lines as they are held; the copy shares their buffer.
    LinePack pack() const;

private:
    LinePack m_lines;
};

extern template class LineStore<QString>;
extern template class LineStore<QByteArray>;

// Decoded text: a mail's body lines.
using Lines = LineStore<QString>;
// Raw bytes: a mail's source and header lines.
using ByteLines = LineStore<QByteArray>;
