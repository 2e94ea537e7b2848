#include "Accounts/MessageCap.h"

#include "Accounts/HeaderCap.h"

#include <algorithm>

namespace MessageCap {
namespace {

// Where the header's empty line begins: after the line end of its last
// field; -1 when the text holds no empty line.
qsizetype headerEnd(const QByteArray &message)
{
    if (message.startsWith("\r\n") || message.startsWith('\n'))
        return 0;
    const qsizetype crlf = message.indexOf("\n\r\n");
    const qsizetype lf = message.indexOf("\n\n");
    if (crlf < 0 && lf < 0)
        return -1;
    const qsizetype at = crlf < 0 ? lf : lf < 0 ? crlf : std::min(crlf, lf);
    return at + 1;
}

} // namespace

QByteArray markLine() { return QByteArray(markField) + ": kept " + QByteArray::number(keptBytes) + " bytes"; }

bool cut(QByteArray &message)
{
    if (!HeaderCap::cutToWholeLines(message, keptBytes))
        return false;
    const qsizetype end = headerEnd(message);
    if (end < 0)
        message += markLine() + "\r\n\r\n"; // all header: the mark ends it
    else
        message.insert(end, markLine() + "\r\n");
    message.squeeze();
    return true;
}

} // namespace MessageCap
