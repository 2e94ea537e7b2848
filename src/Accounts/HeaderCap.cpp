/*
 * Trims oversized headers to whole lines and closes them with a mark field.
 */
#include "Accounts/HeaderCap.h"

#include <algorithm>

namespace HeaderCap {

QByteArray markLine() { return QByteArray(markField) + ": kept " + QByteArray::number(keptBytes) + " bytes"; }

bool cutToWholeLines(QByteArray &text, qint64 cap)
{
    if (text.size() <= cap)
        return false;
    text.truncate(qsizetype(cap));
    // Without a line end both searches give -1, so nothing is kept.
    text.truncate(std::max(text.lastIndexOf('\n'), text.lastIndexOf('\r')) + 1);
    // Completes a CRLF split by the cap, so the result can reach cap + 1 bytes.
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    return true;
}

bool cut(QByteArray &header)
{
    if (!cutToWholeLines(header, keptBytes))
        return false;
    header += markLine() + "\r\n\r\n";
    header.squeeze();
    return true;
}

} // namespace HeaderCap
