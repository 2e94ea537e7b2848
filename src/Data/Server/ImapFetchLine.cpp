/*
 * Reads one FETCH response line of an IMAP server into uid, seen mark, date and size. A line
 * without a message number or a valid uid is refused and leaves the result blank; the other items
 * may be absent. Each item is searched by name from the opening parenthesis, so their order does
 * not matter.
 */
#include "Data/Server/ImapFetchLine.h"

#include <QList>

namespace {

bool isDigit(QChar unit)
{
    return unit >= u'0' && unit <= u'9';
}

// The position after the item name and its blank, or -1. The name must stand as
// a word of its own: after "(" or a blank, before a blank.
qsizetype itemValue(const QString &line, QStringView name, qsizetype from)
{
    for (qsizetype at = line.indexOf(name, from, Qt::CaseInsensitive); at >= 0;
         at = line.indexOf(name, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + name.size();
        // The search starts at the "(", which no item name begins with, so at - 1 is inside the
        // line.
        const bool startsWord = line.at(at - 1) == u'(' || line.at(at - 1) == u' ';
        if (startsWord && end < line.size() && line.at(end) == u' ')
            return end + 1;
    }
    return -1;
}

// The leading run of digits at pos.
QStringView digitsAt(const QString &line, qsizetype pos)
{
    qsizetype end = pos;
    while (end < line.size() && isDigit(line.at(end)))
        ++end;
    return QStringView(line).sliced(pos, end - pos);
}

} // namespace

bool ImapFetchLine::read(const QString &line, ImapFetchLine &result)
{
    result = ImapFetchLine();
    if (!line.startsWith(u"* "))
        return false;
    const QStringView number = digitsAt(line, 2);
    const qsizetype items = 2 + number.size();
    if (number.isEmpty() || !QStringView(line).sliced(items).startsWith(u" FETCH (", Qt::CaseInsensitive))
        return false;
    // In "* 12 FETCH (UID 7)" items is 4 and the "(" stands at 11.
    const qsizetype from = items + 7; // at the "("

    const qsizetype uidAt = itemValue(line, u"UID", from);
    if (uidAt < 0)
        return false;
    bool ok = false;
    const quint32 uid = digitsAt(line, uidAt).toUInt(&ok);
    // Also refuses a value without digits or beyond 32 bits.
    if (!ok || uid == 0)
        return false;
    // Written anew from the number, so "007" and "7" give the same uid.
    result.uid = QString::number(uid);

    const qsizetype flagsAt = itemValue(line, u"FLAGS", from);
    if (flagsAt >= 0 && flagsAt < line.size() && line.at(flagsAt) == u'(') {
        const qsizetype close = line.indexOf(u')', flagsAt);
        // Without a closing parenthesis the rest of the line is taken as flags.
        const QStringView flags = QStringView(line).sliced(flagsAt + 1, (close < 0 ? line.size() : close) - flagsAt - 1);
        for (const QStringView flag : flags.split(u' ', Qt::SkipEmptyParts))
            result.seen = result.seen || flag.compare(u"\\Seen", Qt::CaseInsensitive) == 0;
    }

    const qsizetype dateAt = itemValue(line, u"INTERNALDATE", from);
    if (dateAt >= 0 && dateAt < line.size() && line.at(dateAt) == u'"') {
        const qsizetype close = line.indexOf(u'"', dateAt + 1);
        // A one-digit day comes padded with a blank, which trimmed() takes off.
        if (close > dateAt)
            result.internalDate = line.mid(dateAt + 1, close - dateAt - 1).trimmed();
    }

    const qsizetype sizeAt = itemValue(line, u"RFC822.SIZE", from);
    if (sizeAt >= 0) {
        const qint64 size = digitsAt(line, sizeAt).toLongLong(&ok);
        // An unreadable size becomes 0 and does not refuse the line.
        result.size = ok ? size : 0;
    }
    return true;
}
