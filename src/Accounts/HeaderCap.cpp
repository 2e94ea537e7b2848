#include "Accounts/HeaderCap.h"

#include <algorithm>

namespace HeaderCap {
namespace {

template <typename Text>
bool cutText(Text &header, const Text &mark)
{
    if (header.size() <= keptBytes)
        return false;
    header.truncate(qsizetype(keptBytes));
    // Whole lines only: a line cut in the middle would run on into the mark.
    const qsizetype lineEnd = std::max(header.lastIndexOf('\n'), header.lastIndexOf('\r'));
    header.truncate(lineEnd + 1);
    if (!header.isEmpty() && !header.endsWith('\n'))
        header += '\n';
    header += mark;
    header.squeeze();
    return true;
}

} // namespace

QByteArray markLine() { return QByteArray(markField) + ": kept " + QByteArray::number(keptBytes) + " bytes"; }

bool cut(QByteArray &header) { return cutText(header, markLine() + "\r\n\r\n"); }

} // namespace HeaderCap
