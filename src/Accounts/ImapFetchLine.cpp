/*
 * Picks uid, seen flag, date and size out of the FETCH responses of an IMAP reply. readReply()
 * chooses the way: one line ending in '}' sends the whole reply through ImapTokens::untagged,
 * otherwise each line beginning with "* " goes to LineReader, and a line its tokenizer refuses is
 * widened and read by the token-list overload. Both ways must apply the same checks, or a message
 * would read differently depending on its neighbours. Callbacks share one result object, which is
 * overwritten for the next message.
 */
#include "Accounts/ImapFetchLine.h"

#include "Accounts/ImapLineTokens.h"
#include "Platform/ByteText.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// read() over the tokens of a line that ImapLineTokens reads, with the
// tokens' indices kept from line to line.
class LineReader
{
public:
    // False when the line is not of that kind or no message's.
    bool read(QByteArrayView response, ImapFetchLine &result, bool &readable)
    {
        // Cleared before the first check, and no check after the uid is stored returns false, so a
        // false result leaves defaults and nothing of the message before.
        result = ImapFetchLine();
        readable = m_tokens.read(response);
        if (!readable)
            return false;
        // Nested tokens are skipped here. "12 FETCH (UID 7 FLAGS (\Seen))" has tokens 0 to 7:
        // m_response becomes 0, 1, 2, m_items 3, 4, 5, 6 and m_flags just 7.
        m_tokens.items(0, m_tokens.count(), m_response);
        quint64 number = 0;
        if (m_response.size() < 3 || !m_tokens.toNumber(m_response[0], std::numeric_limits<quint32>::max(), number)
            || !m_tokens.isAtom(m_response[1], "FETCH") || !isList(m_response[2]))
            return false;
        const qsizetype list = m_response[2];
        m_tokens.items(list + 1, m_tokens.at(list).end, m_items);

        const qsizetype uidToken = pairValue("UID");
        quint64 uid = 0;
        // Zero is refused as well as a missing or malformed number, since IMAP UIDs start at 1.
        if (uidToken < 0 || !m_tokens.toNumber(uidToken, std::numeric_limits<quint32>::max(), uid) || uid == 0)
            return false;
        result.uid = QString::number(uid);

        if (const qsizetype flags = pairValue("FLAGS"); flags >= 0 && isList(flags)) {
            m_tokens.items(flags + 1, m_tokens.at(flags).end, m_flags);
            result.seen = std::any_of(m_flags.cbegin(), m_flags.cend(),
                                      [this](qsizetype flag) { return m_tokens.isAtom(flag, "\\Seen"); });
        }
        // A line without literals holds no literal string.
        if (const qsizetype date = pairValue("INTERNALDATE");
            date >= 0 && m_tokens.at(date).kind == ImapToken::Kind::Quoted)
            result.internalDate = m_tokens.text(date).trimmed();
        // toNumber() fails above maxSize, which leaves result.size at 0; the bound also keeps the
        // cast to qint64 from overflowing.
        quint64 size = 0;
        if (const qsizetype octets = pairValue("RFC822.SIZE");
            octets >= 0 && m_tokens.toNumber(octets, ImapFetchLine::maxSize, size))
            result.size = qint64(size);
        return true;
    }

private:
    bool isList(qsizetype index) const { return m_tokens.at(index).kind == ImapToken::Kind::List; }
    // As ImapTokens::pairValue over the FETCH items: an index, -1 when absent.
    qsizetype pairValue(QByteArrayView name) const
    {
        // Steps by pairs, so a value that looks like a name is never matched, and a last name
        // without a value is ignored.
        for (std::size_t i = 0; i + 1 < m_items.size(); i += 2) {
            if (m_tokens.isAtom(m_items[i], name))
                return m_items[i + 1];
        }
        return -1;
    }

    ImapLineTokens m_tokens;
    // These three hold indices into m_tokens, which mean nothing after its next read(). They are
    // members so that their capacity serves the following lines.
    std::vector<qsizetype> m_response;
    std::vector<qsizetype> m_items;
    std::vector<qsizetype> m_flags;
};

} // namespace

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

void ImapFetchLine::readReply(const QList<QByteArray> &reply, const std::function<void(const ImapFetchLine &)> &each)
{
    // The callback gets a reference to this one object, so it has to copy what it wants to keep.
    ImapFetchLine message;
    // A line that may announce a literal joins the entries after it into one
    // response: such a reply is read whole the general way.
    if (std::any_of(reply.cbegin(), reply.cend(), [](const QByteArray &line) { return line.endsWith('}'); })) {
        QStringList lines;
        lines.reserve(reply.size());
        for (const QByteArray &line : reply)
            lines << ByteText::widen(line);
        for (const QList<ImapToken> &response : ImapTokens::untagged(lines)) {
            if (read(response, message))
                each(message);
        }
        return;
    }
    LineReader reader;
    for (const QByteArray &line : reply) {
        if (!line.startsWith("* "))
            continue;
        bool readable = false;
        // The second reader runs just for lines the tokenizer refused, such as those with 8-bit
        // bytes. A line that was tokenized but describes no message is skipped. The whole line is
        // passed because that overload checks and strips the "* " itself.
        if (reader.read(QByteArrayView(line).sliced(2), message, readable)
            || (!readable && read(ByteText::widen(line), message)))
            each(message);
    }
}
