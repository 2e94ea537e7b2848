#pragma once

#include "Platform/SimpleRWSync.h"

#include <QStringList>

// A locked list of text lines without line-break characters: a mail's raw
// source, header or decoded body. Every operation holds the list's own lock.
class Lines : public TSimpleRWSync
{
public:
    // Appends the line and returns its index.
    int add(const QString &line);
    // Puts the text into the last line, or appends it to an empty list; returns its index.
    int replaceLast(const QString &line);
    void clear();
    // Replaces all lines by the text cut at CR LF, a lone CR or a lone LF; a
    // final break yields no empty last line.
    void setText(const QString &text);
    // Replaces all lines by a copy of the given ones.
    void assign(const QStringList &lines);

    int count() const;
    // Line i, or "" outside the list.
    QString get(int i) const;
    // Empties the target, then appends all lines in order.
    void copyTo(QStringList &target) const;
    // Empties the target, then appends the lines first..last. A negative range
    // means the whole list, a range is cut at the end of the list, and leading
    // empty lines are skipped, but the range's last line is always kept.
    void copyRange(QStringList &target, int first, int last) const;

private:
    QStringList m_lines;
};
