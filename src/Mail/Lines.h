#pragma once

#include "Platform/SimpleRWSync.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A locked list of lines without line-break characters. Every operation holds
// the list's own lock. Line is QByteArray for raw message text (a mail's source
// and header, as the bytes came) and QString for decoded text (its body).
template <typename Line>
class LineStore : public TSimpleRWSync
{
public:
    using List = QList<Line>;

    // Appends the line and returns its index. A line handed over as an rvalue
    // is kept without a copy when nothing else shares its data.
    int add(const Line &line);
    int add(Line &&line);
    // Puts the text into the last line, or appends it to an empty list; returns its index.
    int replaceLast(const Line &line);
    int replaceLast(Line &&line);
    void clear();
    // Replaces all lines by the text cut at CR LF, a lone CR or a lone LF; a
    // final break yields no empty last line.
    void setText(const Line &text);
    // Replaces all lines by a copy of the given ones.
    void assign(const List &lines);

    int count() const;
    // Line i, or "" outside the list.
    Line get(int i) const;
    // Empties the target, then appends all lines in order.
    void copyTo(List &target) const;
    // Empties the target, then appends the lines first..last. A negative range
    // means the whole list, a range is cut at the end of the list, and leading
    // empty lines are skipped, but the range's last line is always kept.
    void copyRange(List &target, int first, int last) const;

private:
    List m_lines;
};

extern template class LineStore<QString>;
extern template class LineStore<QByteArray>;

// Decoded text: a mail's body lines.
using Lines = LineStore<QString>;
// Raw bytes: a mail's source and header lines.
using ByteLines = LineStore<QByteArray>;
