#include "Accounts/ImapFetchLine.h"

#include <limits>

bool ImapFetchLine::read(const QList<ImapToken> &response, ImapFetchLine &result)
{
    result = ImapFetchLine();
    quint64 number = 0;
    if (response.size() < 3 || !response.at(0).toNumber(std::numeric_limits<quint32>::max(), number)
        || !response.at(1).isAtom(u"FETCH") || !response.at(2).isList())
        return false;
    const QList<ImapToken> &items = response.at(2).items;

    const ImapToken *uidToken = ImapTokens::pairValue(items, u"UID");
    quint64 uid = 0;
    if (!uidToken || !uidToken->toNumber(std::numeric_limits<quint32>::max(), uid) || uid == 0)
        return false;
    result.uid = QString::number(uid);

    if (const ImapToken *flags = ImapTokens::pairValue(items, u"FLAGS"); flags && flags->isList()) {
        for (const ImapToken &flag : flags->items)
            result.seen = result.seen || flag.isAtom(u"\\Seen");
    }
    if (const ImapToken *date = ImapTokens::pairValue(items, u"INTERNALDATE"); date && date->isString())
        result.internalDate = date->text.trimmed();
    quint64 size = 0;
    if (const ImapToken *octets = ImapTokens::pairValue(items, u"RFC822.SIZE");
        octets && octets->toNumber(maxSize, size))
        result.size = qint64(size);
    return true;
}

bool ImapFetchLine::read(const QString &line, ImapFetchLine &result)
{
    if (!line.startsWith(u"* ")) {
        result = ImapFetchLine();
        return false;
    }
    return read(ImapTokens::read(line.mid(2)), result);
}
