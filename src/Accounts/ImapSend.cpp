/*
 * Speaks IMAP over the connection of TSynaClient in two modes. command() sends one tagged command
 * and readResult() gathers its lines and literals in m_reply until the tagged line comes; the
 * folder and message methods then parse that reply. sendPipelined() only queues what it sent, and
 * readPipelined() hands out one response at a time. Both modes read the same stream, so command()
 * first reads off what the queue is still due. Whatever breaks the connection must also empty the
 * queue.
 */
#include "Accounts/ImapSend.h"

#include "Accounts/ImapTokens.h"

#include "Accounts/ProtocolError.h"
#include "Accounts/ProtocolText.h"
#include "Platform/ByteText.h"

#include <algorithm>
#include <limits>
#include <utility>

using ProtocolText::separateLeft;
using ProtocolText::separateRight;

namespace {

// A size with this value is reported as "too many" in literalTooLarge() instead of as a number.
constexpr qint64 uncountable = std::numeric_limits<qint64>::max();
using ImapTokens::announcedLiteral;

// Lines end at CR LF, a lone LF or a lone CR; a final line end ends the last line.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar unit = text.at(i);
        if (unit != u'\r' && unit != u'\n')
            continue;
        lines << text.mid(start, i - start);
        // CR LF counts as one line end, while two separate ends leave an empty line between them:
        // "a", CR LF, CR, "b" gives "a", "" and "b".
        if (unit == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // Adds a last line that has no line end. Text ending in a line end gets no extra empty line,
    // and empty text gives no lines at all.
    if (start < size)
        lines << text.mid(start);
    return lines;
}

} // namespace

TIMAPSend::TIMAPSend() : TSynaClient(QStringLiteral("143")) {}

QString TIMAPSend::imapCommand(const QString &value) { return command(ByteText::narrow(value)); }

QString TIMAPSend::command(const QByteArray &value, const char *what)
{
    // Replies still due to pipelined commands come first on the wire; left unread, readResult()
    // would collect them as part of this command's reply.
    dropPipelined();
    // A command refused before sending uses up no tag.
    const int tag = m_tagCommand + 1;
    const bool sent = sendCommand('S' + QByteArray::number(tag) + ' ' + value, what);
    // Must be set before readResult(), which builds the tag it waits for from m_tagCommand.
    m_tagCommand = tag;
    if (!sent)
        return {};
    readResult();
    // Takes the word after the tag in upper case, so "S12 ok done" gives "OK".
    return separateLeft(separateRight(m_resultString, u" ").trimmed(), u" ").trimmed().toUpper();
}

int TIMAPSend::sendPipelined(const QByteArray &value, ReplyLimits limits)
{
    // A failed send returns 0 and queues nothing, though its tag is used up. The limits are only
    // stored here; they take effect when the reply is read.
    const int tag = m_tagCommand + 1;
    const bool sent = sendCommand('S' + QByteArray::number(tag) + ' ' + value);
    m_tagCommand = tag;
    if (!sent)
        return 0;
    m_pipelined.append({tag, limits});
    return tag;
}

bool TIMAPSend::readPipelined(PipelinedResponse &response, const LiteralKeep &keepOf)
{
    // Covers every exception on the way, including one thrown by keepOf. With the queue empty, a
    // later command() finds nothing to drain and does not wait for replies that cannot be matched.
    try {
        return readPipelinedResponse(response, keepOf);
    } catch (...) {
        // What is due can no longer be told apart on this connection.
        m_pipelined.clear();
        m_pipelinedReplyBegun = false;
        throw;
    }
}

bool TIMAPSend::readPipelinedResponse(PipelinedResponse &response, const LiteralKeep &keepOf)
{
    // Each call yields either a completion, with completedTag and word set, or one other response
    // in parts and literals. False means that nothing is due or that the socket failed.
    response = PipelinedResponse();
    if (m_pipelined.isEmpty())
        return false;
    // Stays set over several calls until a completion is read, so the bounds cover a command's
    // whole reply and not each response afresh.
    if (!m_pipelinedReplyBegun) {
        // Each command's reply has its own bounds and clock, from when it is read.
        limitNextReply(m_pipelined.constFirst().limits);
        beginReply();
        m_pipelinedReplyBegun = true;
    }
    // Empties the queue on a failed socket, so that callers looping until false, such as
    // dropPipelined(), come to an end.
    const auto broken = [this] {
        m_pipelined.clear();
        m_pipelinedReplyBegun = false;
        return false;
    };
    const QByteArray line = replyLine();
    if (socketFailed())
        return broken();
    if (line.startsWith('S')) {
        const qsizetype blank = line.indexOf(' ');
        bool isNumber = false;
        // For "S12 OK" the blank is at 3 and the two characters after the S give 12. A line
        // starting with S whose tag is not due falls through and is read as an ordinary response.
        const int tag = blank > 1 ? line.mid(1, blank - 1).toInt(&isNumber) : 0;
        const auto due = std::find_if(m_pipelined.cbegin(), m_pipelined.cend(),
                                      [tag](const Pipelined &command) { return command.tag == tag; });
        if (isNumber && due != m_pipelined.cend()) {
            // Erased wherever it stands in the queue, because a server may complete commands in
            // another order than they were sent.
            m_pipelined.erase(due);
            m_pipelinedReplyBegun = false;
            m_resultString = ByteText::widen(line);
            response.completedTag = tag;
            response.word = separateLeft(ByteText::widen(line.mid(blank + 1)).trimmed(), u" ").trimmed().toUpper();
            return true;
        }
    }
    QString piece = ByteText::widen(line);
    if (piece.startsWith(u"* "))
        piece.remove(0, 2);
    // Builds parts as text, literal index, text and so on. A line without an announcement ends the
    // response; after a literal the rest of its line is read, and that may announce another one.
    for (;;) {
        const qint64 size = announcedLiteral(piece);
        response.parts << piece;
        if (size < 0)
            return true;
        // Checked before any of the literal is read, so an oversized announcement costs no memory.
        if (size > maxLiteralSize())
            literalTooLarge(size);
        // Finds the item the literal belongs to, which is what follows the last blank or
        // parenthesis before the brace. "1 FETCH (BODY[TEXT]<0> {5}" gives "BODY[TEXT]<0>". When
        // neither character occurs both searches give -1 and the name starts at 0.
        const QStringView before = QStringView(piece).first(piece.lastIndexOf(u'{')).trimmed();
        const qsizetype itemStart = std::max(before.lastIndexOf(u' '), before.lastIndexOf(u'(')) + 1;
        // keepOf decides by item name how much of the literal to keep; a negative answer counts as
        // 0.
        QByteArray literal = replyBytesKept(size, std::max<qint64>(0, keepOf(before.sliced(itemStart))));
        if (socketFailed())
            return broken();
        // The literal's bytes go to literals and parts carries only their index. Taking the size
        // before the append makes it the index of this very literal.
        response.parts << QString::number(response.literals.size());
        response.literals << std::move(literal);
        piece = ByteText::widen(replyLine());
        if (socketFailed())
            return broken();
    }
}

void TIMAPSend::dropPipelined()
{
    PipelinedResponse response;
    // Literals are read past without keeping their bytes, so draining a large pending reply takes
    // little memory. Exceptions from reading still reach the caller of command().
    const LiteralKeep nothing = [](QStringView) { return qint64(0); };
    while (readPipelined(response, nothing)) {
    }
}

void TIMAPSend::literalTooLarge(qint64 size)
{
    // The rest of this reply cannot be read: the connection is of no further use.
    m_pipelined.clear();
    m_pipelinedReplyBegun = false;
    closeConnection();
    // The function ends in a throw, so its callers do not go on to read the literal.
    throw ProtocolError(QStringLiteral("The server announced %1 bytes of data at once, more than the %2 "
                                       "bytes accepted.")
                            .arg(size == uncountable ? QStringLiteral("too many") : QString::number(size))
                            .arg(maxLiteralSize()));
}

void TIMAPSend::readResult()
{
    // Afterwards m_reply holds each line, with a literal as its own entry after the line
    // announcing it and the rest of that line after the literal: "* 1 FETCH (RFC822 {3}", "abc",
    // ")". The tagged line goes to m_resultString alone, which stays empty when the socket fails
    // first.
    m_reply.clear();
    m_fullResult.clear();
    m_fullResultWidened = false;
    m_resultString.clear();
    // The blank at the end keeps S1 from matching a line that starts with S12.
    const QByteArray tag = 'S' + QByteArray::number(m_tagCommand) + ' ';
    // The limit holds for every literal of this one reply and is put back to unlimited at once, so
    // it cannot cut the next command's data.
    const qint64 keep = std::exchange(m_nextLiteralKeep, std::numeric_limits<qint64>::max());
    beginReply();
    for (;;) {
        const QByteArray line = replyLine();
        if (socketFailed())
            break;
        if (line.startsWith(tag)) {
            m_resultString = ByteText::widen(line);
            break;
        }
        m_reply << line;
        const qint64 size = announcedLiteral(ByteText::widen(line));
        if (size < 0)
            continue;
        if (size > maxLiteralSize())
            literalTooLarge(size);
        const QByteArray literal = replyBytesKept(size, keep);
        if (socketFailed())
            break;
        m_reply << literal;
    }
}

const QStringList &TIMAPSend::fullResult() const
{
    // Widened on first use and cached. Code that changes m_reply has to reset the flag, as
    // readResult() and takeFirstLiteral() do, or callers would see old entries.
    if (!m_fullResultWidened) {
        m_fullResult.reserve(m_reply.size());
        for (const QByteArray &entry : m_reply)
            m_fullResult << ByteText::widen(entry);
        m_fullResultWidened = true;
    }
    return m_fullResult;
}

QStringList TIMAPSend::joinedLiterals() const
{
    QStringList lines;
    const QStringList &reply = fullResult();
    lines.reserve(reply.size());
    const qsizetype count = reply.size();
    for (qsizetype i = 0; i < count;) {
        QString line = reply.at(i++);
        // The literal and the rest of the line after it continue the line;
        // that rest may announce a further literal.
        while (i < count && announcedLiteral(line) >= 0) {
            // Puts the literal in place of its announcement: the entries "* SEARCH {3}", "2 5" and
            // "" become "* SEARCH 2 5".
            line.truncate(line.lastIndexOf(u'{'));
            line += reply.at(i++);
            // The reply can stop right after a literal when the socket failed.
            if (i >= count)
                break;
            line += reply.at(i++);
        }
        lines << line;
    }
    return lines;
}

QByteArray TIMAPSend::firstLiteralBytes() const
{
    // The first announcing line precedes every literal, so message data that happens to look like
    // an announcement is never mistaken for one. The bound also covers an announcement whose
    // literal never came.
    for (qsizetype i = 0; i + 1 < m_reply.size(); ++i) {
        if (announcedLiteral(ByteText::widen(m_reply.at(i))) >= 0)
            return m_reply.at(i + 1);
    }
    return {};
}

QByteArray TIMAPSend::takeFirstLiteral()
{
    for (qsizetype i = 0; i + 1 < m_reply.size(); ++i) {
        if (announcedLiteral(ByteText::widen(m_reply.at(i))) >= 0) {
            // The cached text would still hold the literal, so it is dropped with it.
            m_fullResult.clear();
            m_fullResultWidened = false;
            // Moves the bytes out without a copy and leaves an empty entry, so lines and literals
            // keep their places. A second call finds the same announcement and returns nothing.
            return std::exchange(m_reply[i + 1], QByteArray());
        }
    }
    return {};
}

QString TIMAPSend::firstLiteral() const { return ByteText::widen(firstLiteralBytes()); }

QStringList TIMAPSend::firstLiteralLines() const { return splitLines(firstLiteral()); }

QByteArray TIMAPSend::quoted(const QString &value, const char *what) const
{
    // Checked first because a line end within the string would end the command line early. Quotes
    // and backslashes are then escaped, so a"b is sent as "a\"b".
    requireSingleLine(value, what);
    return '"' + ByteText::narrow(escapeSpecialCharacters(value)) + '"';
}

QByteArray TIMAPSend::messCommand(const char *verb, quint32 messId, const QByteArray &rest) const
{
    // With uid() on, messId is a UID and the command becomes, say, "UID COPY 7"; otherwise it is a
    // sequence number. rest has to bring its own leading blank.
    return (uid() ? QByteArray("UID ") : QByteArray()) + verb + ' ' + QByteArray::number(messId) + rest;
}

QString TIMAPSend::escapeSpecialCharacters(const QString &value)
{
    QString text;
    text.reserve(value.size() + 2);
    for (const QChar unit : value) {
        if (unit == u'"' || unit == u'\\')
            text += u'\\';
        text += unit;
    }
    return text;
}

QString TIMAPSend::unescapeSpecialCharacters(const QString &value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == u'\\' && i + 1 < value.size() && (value.at(i + 1) == u'"' || value.at(i + 1) == u'\\'))
            ++i;
        text += value.at(i);
    }
    return text;
}

QString TIMAPSend::findCap(const QString &value) const
{
    for (const QString &capability : m_imapCap) {
        // Matches by prefix and returns the whole word, so "AUTH=" finds the first AUTH mechanism
        // the server lists.
        if (capability.startsWith(value, Qt::CaseInsensitive))
            return capability;
    }
    return {};
}

bool TIMAPSend::capability()
{
    // Cleared before asking, so after a failed command findCap() finds nothing instead of an
    // outdated entry.
    m_imapCap.clear();
    if (!commandOk("CAPABILITY"))
        return false;
    for (const QString &line : joinedLiterals()) {
        if (!line.startsWith(u"* CAPABILITY "))
            continue;
        QStringList words = line.mid(13).split(u' ', Qt::SkipEmptyParts);
        // A last word that is listed twice in a row is kept once.
        if (words.size() >= 2 && words.at(words.size() - 1) == words.at(words.size() - 2))
            words.removeLast();
        m_imapCap << words;
    }
    return true;
}

bool TIMAPSend::startTls()
{
    // The command is sent only when the server lists STARTTLS, and the handshake begins only after
    // its OK.
    if (findCap(QStringLiteral("STARTTLS")).isEmpty() || !commandOk("STARTTLS"))
        return false;
    return startTlsOnConnection() && !socketFailed();
}

bool TIMAPSend::login()
{
    // Replies due on an earlier connection will never come on the new one. The queue must be
    // emptied before capability(), whose command would otherwise try to read them.
    m_pipelined.clear();
    m_pipelinedReplyBegun = false;
    m_selectedFolder.clear();
    m_selectedCount = m_selectedRecent = 0;
    m_selectedUIDvalidity = 0;
    m_authDone = false;
    // Both values are checked before connecting, because authLogin() puts them into a command line
    // without a check of its own.
    requireSingleLine(userName(), "The user name");
    requireSingleLine(password(), "The password");
    if (!connectToTarget(fullSsl()))
        return false;
    // The server speaks first, so this reply is begun here without a command before it.
    beginReply();
    const QByteArray greeting = replyLine();
    if (socketFailed())
        return false;
    if (greeting.startsWith("* PREAUTH"))
        m_authDone = true;
    else if (!greeting.startsWith("* OK"))
        return false;

    const bool capable = capability();
    // A server that answers without IMAP4rev1 is refused, but one whose CAPABILITY command fails
    // may still go on to the login.
    if (capable && findCap(QStringLiteral("IMAP4rev1")).isEmpty())
        return false;
    // On a connection that is TLS already there is nothing to upgrade.
    if (autoTls() && !tlsActive()) {
        // Upgrading is a condition and not an attempt: with autoTls() set, a missing or failed
        // STARTTLS throws, so authLogin() is not reached over plain text.
        if (!capable || findCap(QStringLiteral("STARTTLS")).isEmpty())
            throw ProtocolError(QStringLiteral("The server does not offer STARTTLS; the login was not sent."));
        if (!startTls()) {
            throw ProtocolError(QStringLiteral("The server refused STARTTLS or the TLS handshake failed; the login "
                                               "was not sent. Server response: %1")
                                    .arg(m_resultString));
        }
        capability(); // the list now describes the protected connection
    }
    return authLogin();
}

bool TIMAPSend::authLogin()
{
    const QByteArray user = '"' + wireText(escapeSpecialCharacters(userName())) + '"';
    const QByteArray secret = '"' + wireText(escapeSpecialCharacters(password())) + '"';
    if (!commandOk("LOGIN " + user + ' ' + secret, "The login"))
        return false;
    m_authDone = true;
    return true;
}

bool TIMAPSend::logout()
{
    const bool ok = commandOk("LOGOUT");
    // Cleared and closed whatever the server answered; the result only tells whether it confirmed
    // the logout.
    m_pipelined.clear();
    m_pipelinedReplyBegun = false;
    m_selectedFolder.clear();
    closeConnection();
    return ok;
}

bool TIMAPSend::noOp() { return commandOk("NOOP"); }

bool TIMAPSend::listCommand(const char *verb, const QString &fromFolder, const QByteArray &pattern,
                            QStringList &folderList)
{
    // The inner parentheses matter: verb + ' ' alone would add a number to a char pointer, while '
    // ' + quoted(...) makes a QByteArray first.
    const bool ok = commandOk(verb + (' ' + quoted(fromFolder, "The folder name")) + ' ' + pattern);
    parseFolderList(folderList);
    return ok;
}

void TIMAPSend::parseFolderList(QStringList &folderList) const
{
    // "LIST (attributes) delimiter name", LSUB alike.
    folderList.clear();
    for (const QList<ImapToken> &response : ImapTokens::untagged(fullResult())) {
        // The delimiter at index 2 is left unchecked, since it may be NIL instead of a string.
        if (response.size() < 4 || !(response.at(0).isAtom(u"LIST") || response.at(0).isAtom(u"LSUB"))
            || !response.at(1).isList() || !response.at(3).isText())
            continue;
        const QList<ImapToken> &attributes = response.at(1).items;
        // Such entries are only levels of the hierarchy and cannot be opened, so they are left
        // out.
        if (std::any_of(attributes.cbegin(), attributes.cend(),
                        [](const ImapToken &attribute) { return attribute.isAtom(u"\\NoSelect"); }))
            continue;
        folderList << response.at(3).text;
    }
}

bool TIMAPSend::list(const QString &fromFolder, QStringList &folderList)
{
    return listCommand("LIST", fromFolder, "*", folderList);
}

bool TIMAPSend::listSearch(const QString &fromFolder, const QString &search, QStringList &folderList)
{
    return listCommand("LIST", fromFolder, quoted(search, "The search text"), folderList);
}

bool TIMAPSend::listSubscribed(const QString &fromFolder, QStringList &folderList)
{
    return listCommand("LSUB", fromFolder, "*", folderList);
}

bool TIMAPSend::listSearchSubscribed(const QString &fromFolder, const QString &search, QStringList &folderList)
{
    return listCommand("LSUB", fromFolder, quoted(search, "The search text"), folderList);
}

bool TIMAPSend::createFolder(const QString &folderName)
{
    return commandOk("CREATE " + quoted(folderName, "The folder name"));
}

bool TIMAPSend::deleteFolder(const QString &folderName)
{
    return commandOk("DELETE " + quoted(folderName, "The folder name"));
}

bool TIMAPSend::renameFolder(const QString &folderName, const QString &newFolderName)
{
    return commandOk("RENAME " + quoted(folderName, "The folder name") + ' '
                     + quoted(newFolderName, "The folder name"));
}

bool TIMAPSend::subscribeFolder(const QString &folderName)
{
    return commandOk("SUBSCRIBE " + quoted(folderName, "The folder name"));
}

bool TIMAPSend::unsubscribeFolder(const QString &folderName)
{
    return commandOk("UNSUBSCRIBE " + quoted(folderName, "The folder name"));
}

bool TIMAPSend::select(const char *verb, const QString &folderName)
{
    const bool ok = commandOk(verb + (' ' + quoted(folderName, "The folder name")));
    m_selectedFolder = folderName;
    parseSelect();
    return ok;
}

void TIMAPSend::parseSelect()
{
    // Reset first, so values of the folder selected before do not survive when the server leaves
    // one out.
    m_selectedCount = m_selectedRecent = 0;
    m_selectedUIDvalidity = 0;
    constexpr quint64 maxCount = std::numeric_limits<qint32>::max();
    for (const QList<ImapToken> &response : ImapTokens::untagged(fullResult())) {
        if (response.size() < 2)
            continue;
        quint64 number = 0;
        // Counts stand before their word, as in "23 EXISTS". A number above the int range fails to
        // parse and the count stays as it was.
        if (response.at(1).isAtom(u"EXISTS") && response.at(0).toNumber(maxCount, number))
            m_selectedCount = int(number);
        else if (response.at(1).isAtom(u"RECENT") && response.at(0).toNumber(maxCount, number))
            m_selectedRecent = int(number);
        else if (response.at(0).isAtom(u"OK") && response.at(1).kind == ImapToken::Kind::Code) {
            // Reads "OK [UIDVALIDITY 3000000000]", where the code's items are name and value. The
            // limit is 32 bits unsigned here, so this example is accepted although it would not
            // fit an int.
            const QList<ImapToken> &code = response.at(1).items;
            if (code.size() >= 2 && code.at(0).isAtom(u"UIDVALIDITY"))
                m_selectedUIDvalidity =
                    code.at(1).toNumber(std::numeric_limits<quint32>::max(), number) ? quint32(number) : 0;
        }
    }
}

bool TIMAPSend::selectFolder(const QString &folderName) { return select("SELECT", folderName); }

bool TIMAPSend::selectROFolder(const QString &folderName) { return select("EXAMINE", folderName); }

bool TIMAPSend::closeFolder()
{
    const bool ok = commandOk("CLOSE");
    m_selectedFolder.clear();
    return ok;
}

int TIMAPSend::statusFolder(const QString &folderName, const QString &value)
{
    const QString item = value.toUpper();
    if (!commandOk("STATUS " + quoted(folderName, "The folder name") + " (" + ByteText::narrow(item) + ')'))
        return -1;
    // INBOX is the one folder name without letter case.
    const bool inbox = folderName.compare(u"INBOX", Qt::CaseInsensitive) == 0;
    for (const QList<ImapToken> &response : ImapTokens::untagged(fullResult())) {
        if (response.size() < 3 || !response.at(0).isAtom(u"STATUS") || !response.at(1).isText()
            || !response.at(2).isList())
            continue;
        const QString &name = response.at(1).text;
        // A STATUS answer about another folder is passed over. Names must match exactly except for
        // INBOX, so "Inbox" from the server answers a request for "INBOX".
        if (name != folderName && !(inbox && name.compare(u"INBOX", Qt::CaseInsensitive) == 0))
            continue;
        const ImapToken *number = ImapTokens::pairValue(response.at(2).items, item);
        quint64 count = 0;
        // The first answer for the folder decides; a missing item or a number beyond int gives -1,
        // the same as a refused command.
        return number && number->toNumber(std::numeric_limits<qint32>::max(), count) ? int(count) : -1;
    }
    return -1;
}

bool TIMAPSend::expungeFolder() { return commandOk("EXPUNGE"); }

bool TIMAPSend::checkFolder() { return commandOk("CHECK"); }

bool TIMAPSend::deleteMess(quint32 messId)
{
    // Only marks the message; it is removed by a later expungeFolder(). SILENT asks the server not
    // to send the new flags back.
    return commandOk(messCommand("STORE", messId, " +FLAGS.SILENT (\\Deleted)"));
}

// Reads the literal alone, so a message the server sends as a quoted string leaves target empty.
void TIMAPSend::parseMess(QStringList &target) const { target = firstLiteralLines(); }

bool TIMAPSend::fetchMess(quint32 messId, QStringList &mess)
{
    // Fetching RFC822 also sets the \Seen flag on the server, unlike the RFC822.HEADER that
    // fetchHeader() asks for.
    const bool ok = commandOk(messCommand("FETCH", messId, " (RFC822)"));
    parseMess(mess);
    return ok;
}

bool TIMAPSend::fetchHeader(quint32 messId, QStringList &headers)
{
    const bool ok = commandOk(messCommand("FETCH", messId, " (RFC822.HEADER)"));
    parseMess(headers);
    return ok;
}

int TIMAPSend::messageSize(quint32 messId)
{
    if (!commandOk(messCommand("FETCH", messId, " (RFC822.SIZE)")))
        return -1;
    for (const QList<ImapToken> &response : ImapTokens::untagged(fullResult())) {
        if (response.size() < 3 || !response.at(1).isAtom(u"FETCH") || !response.at(2).isList())
            continue;
        const ImapToken *size = ImapTokens::pairValue(response.at(2).items, u"RFC822.SIZE");
        // A server may slip in a FETCH of its own, such as "4 FETCH (FLAGS (\Seen))"; without a
        // size it is passed over and the search goes on.
        if (!size)
            continue;
        quint64 octets = 0;
        // Sizes above 2147483647 do not fit the result and give -1.
        return size->toNumber(std::numeric_limits<qint32>::max(), octets) ? int(octets) : -1;
    }
    return -1;
}

bool TIMAPSend::copyMess(quint32 messId, const QString &toFolder)
{
    return commandOk(messCommand("COPY", messId, ' ' + quoted(toFolder, "The folder name")));
}

bool TIMAPSend::searchMess(const QString &criteria, QStringList &foundMess)
{
    // The criteria are IMAP syntax and go out unquoted, so the caller must quote strings inside
    // them; only line ends are checked for.
    requireSingleLine(criteria, "The search criteria");
    const bool ok = commandOk((uid() ? QByteArray("UID ") : QByteArray()) + "SEARCH " + ByteText::narrow(criteria));
    foundMess.clear();
    for (const QString &line : joinedLiterals()) {
        // Compared without a blank after the word, because an empty result may be just "* SEARCH".
        // "* SEARCH 2 5" adds "2" and "5", and several such lines add up.
        if (line.startsWith(u"* SEARCH", Qt::CaseInsensitive))
            foundMess << line.mid(8).split(u' ', Qt::SkipEmptyParts);
    }
    return ok;
}

bool TIMAPSend::setFlagsMess(quint32 messId, const QString &flags)
{
    requireSingleLine(flags, "The flags");
    // The flags go unquoted into the parentheses, separated by blanks, as in "\Seen \Flagged".
    // This form replaces the message's flags, while the +FLAGS and -FLAGS forms below change only
    // those named.
    return commandOk(messCommand("STORE", messId, " FLAGS.SILENT (" + ByteText::narrow(flags) + ')'));
}

bool TIMAPSend::addFlagsMess(quint32 messId, const QString &flags)
{
    requireSingleLine(flags, "The flags");
    return commandOk(messCommand("STORE", messId, " +FLAGS.SILENT (" + ByteText::narrow(flags) + ')'));
}

bool TIMAPSend::delFlagsMess(quint32 messId, const QString &flags)
{
    requireSingleLine(flags, "The flags");
    return commandOk(messCommand("STORE", messId, " -FLAGS.SILENT (" + ByteText::narrow(flags) + ')'));
}

// The items of the last FETCH response holding `name`, or nullptr.
const ImapToken *TIMAPSend::lastFetchItem(const QList<QList<ImapToken>> &responses, QStringView name)
{
    // Searched from the back so that the newest state wins when the server reports an item twice.
    // The pointer leads into responses, which the caller must keep alive while using it.
    for (auto response = responses.crbegin(); response != responses.crend(); ++response) {
        if (response->size() < 3 || !response->at(1).isAtom(u"FETCH") || !response->at(2).isList())
            continue;
        if (const ImapToken *value = ImapTokens::pairValue(response->at(2).items, name))
            return value;
    }
    return nullptr;
}

bool TIMAPSend::getFlagsMess(quint32 messId, QString &flags)
{
    flags.clear();
    const bool ok = commandOk(messCommand("FETCH", messId, " (FLAGS)"));
    const QList<QList<ImapToken>> responses = ImapTokens::untagged(fullResult());
    if (const ImapToken *list = lastFetchItem(responses, u"FLAGS"); list && list->isList()) {
        QStringList names;
        for (const ImapToken &flag : list->items)
            names << flag.text.toUpper();
        // Names are in upper case, as in "\SEEN \ANSWERED". An empty text can mean no flags or no
        // usable answer, which only the return value helps to tell apart.
        flags = names.join(u' ');
    }
    return ok;
}

bool TIMAPSend::getUID(quint32 messId, quint32 &uid)
{
    uid = 0;
    // Sent without the UID prefix whatever uid() says, so messId is a sequence number here. uid
    // stays 0, which is no valid UID, when the answer holds none.
    const bool ok = commandOk("FETCH " + QByteArray::number(messId) + " UID");
    const QList<QList<ImapToken>> responses = ImapTokens::untagged(fullResult());
    quint64 number = 0;
    if (const ImapToken *value = lastFetchItem(responses, u"UID");
        value && value->toNumber(std::numeric_limits<quint32>::max(), number))
        uid = quint32(number);
    return ok;
}
