/*
 * Speaks POP3 over the connection of TSynaClient: a method sends one command, readResult() takes
 * the status line and any lines up to the lone dot, and the method then cuts its numbers out of
 * that text. The reply fields are shared and refilled by the next reply, so results have to be
 * taken before another command goes out. login() fixes the order of a session's start: greeting,
 * time stamp, CAPA and STLS, then APOP or USER/PASS.
 */
#include "Accounts/Pop3Send.h"

#include "Accounts/HeaderCap.h"
#include "Accounts/MessageCap.h"
#include "Accounts/ProtocolError.h"
#include "Accounts/ProtocolText.h"
#include "Platform/ByteText.h"
#include "Platform/Codecs.h"

using ProtocolText::separateLeft;
using ProtocolText::separateRight;
using ProtocolText::toInt32;

namespace {

QByteArray numbered(const char *command, int value) { return QByteArray(command) + ' ' + QByteArray::number(value); }

// The text of a status line after "+OK ", or the whole line.
QString statusText(const QString &line) { return separateRight(line, u"+OK "); }

} // namespace

TPOP3Send::TPOP3Send() : TSynaClient(QStringLiteral("110")) {}

bool TPOP3Send::readResult(bool full, bool message)
{
    m_replyLines.clear();
    m_fullResult.clear();
    m_fullResultWidened = false;
    beginReply();
    const QByteArray status = replyLine();
    const bool positive = status.startsWith("+OK");
    m_resultString = ByteText::widen(status);
    m_headerCut = false;
    m_messageCut = false;
    if (full && positive && message) {
        readMessageLines();
    } else if (full && positive) {
        for (;;) {
            const QByteArray line = replyLine();
            // The lone dot is tested before unstuffing: a received ".." is text and becomes ".". A
            // failed socket has to end the loop too, since no dot would come.
            if (socketFailed() || line == ".")
                break;
            // Dot-stuffing: one leading dot is the server's, the rest the message's.
            m_replyLines << (line.startsWith('.') ? line.sliced(1) : line);
        }
    } else if (positive) {
        // "+OK 2 abc" is kept as the one line "2 abc".
        m_replyLines << ByteText::narrow(separateRight(m_resultString, u" "));
    }
    // Judged after the lines are read, so a socket that fails midway turns a "+OK" into a failure.
    m_resultCode = positive && !socketFailed() ? 1 : 0;
    return m_resultCode == 1;
}

// The reference is to the one cache that readResult() clears; copy it to keep it past the next
// reply.
const QStringList &TPOP3Send::fullResult() const
{
    if (!m_fullResultWidened) {
        m_fullResult.reserve(m_replyLines.size());
        for (const QByteArray &line : m_replyLines)
            m_fullResult << ByteText::widen(line);
        m_fullResultWidened = true;
    }
    return m_fullResult;
}

void TPOP3Send::readMessageLines()
{
    qint64 headerRoom = HeaderCap::keptBytes;
    qint64 messageRoom = MessageCap::keptBytes;
    qsizetype headerEnd = -1; // the empty line after the header, once read
    for (;;) {
        // One byte more than still fits tells a line that does not; once cut,
        // a byte is enough to tell the reply's end.
        const bool inHeader = headerEnd < 0;
        // With 10 bytes left, a line of 8 and its line end fit; asking for 9 leaves room for a
        // stuffed dot or shows that the line is too long.
        const qint64 room = inHeader ? (m_headerCut ? 1 : std::max<qint64>(headerRoom - 1, 1))
                                     : (m_messageCut ? 1 : std::max<qint64>(messageRoom - 1, 1));
        qint64 length = 0;
        const QByteArray line = replyLineKept(qsizetype(room), length);
        // A longer line beginning with a dot, kept to one byte, also reads ".", so its full length
        // decides.
        const bool end = length == 1 && line == ".";
        if (socketFailed())
            return;
        if (end && !inHeader)
            break;
        if (end && !m_headerCut)
            return; // a header without an empty line, kept whole
        const bool stuffed = line.startsWith('.');
        const qint64 size = length - (stuffed ? 1 : 0);
        // A cut header gets its mark and an empty line even when the reply ends inside it.
        if (inHeader && (end || size == 0)) {
            if (m_headerCut)
                m_replyLines << HeaderCap::markLine();
            // With three header lines kept this is 3: a mark inserted there later follows the
            // fields and pushes the empty line to 4.
            headerEnd = m_replyLines.size();
            m_replyLines << QByteArray();
            messageRoom -= 2;
            if (end)
                return;
            continue;
        }
        // Once set, the flag drops the rest of its part, even lines that would fit, so the kept
        // lines of that part have no gap; a cut header does not stop the body from being kept.
        bool &cut = inHeader ? m_headerCut : m_messageCut;
        const bool fits = inHeader ? size + 2 <= std::min(headerRoom, messageRoom)
                                   : size + 2 <= messageRoom && m_replyLines.size() < MessageCap::keptLines;
        if (!cut && fits) {
            if (inHeader)
                headerRoom -= size + 2;
            messageRoom -= size + 2;
            m_replyLines << (stuffed ? line.sliced(1) : line);
        } else {
            cut = true;
        }
    }
    // Whole lines up to the cap: the rest was dropped as it came.
    if (m_messageCut)
        m_replyLines.insert(headerEnd, MessageCap::markLine());
}

bool TPOP3Send::customCommand(const QByteArray &command, bool multiLine)
{
    if (!sendCommand(command))
        return false;
    return readResult(multiLine);
}

bool TPOP3Send::capability()
{
    m_pop3cap.clear();
    const bool ok = customCommand("CAPA", true);
    if (ok)
        m_pop3cap = fullResult();
    return ok;
}

QString TPOP3Send::findCap(const QString &value) const
{
    for (const QString &line : m_pop3cap) {
        if (line.startsWith(value, Qt::CaseInsensitive))
            return line;
    }
    return {};
}

bool TPOP3Send::connect()
{
    m_statCount = 0;
    m_statSize = 0;
    return connectToTarget(fullSsl());
}

bool TPOP3Send::startTls()
{
    if (!customCommand("STLS", false))
        return false;
    return startTlsOnConnection() && !socketFailed();
}

bool TPOP3Send::negotiate()
{
    // A failed CAPA matters only when an upgrade is still needed; otherwise the login goes on
    // without a list.
    const bool capable = capability();
    // On a connection that is TLS already there is nothing to upgrade.
    if (!autoTls() || tlsActive())
        return true;
    // Thrown rather than returned, which takes login() out before it reaches a command with
    // credentials.
    if (!capable || findCap(QStringLiteral("STLS")).isEmpty())
        throw ProtocolError(QStringLiteral("The server does not offer STLS; the login was not sent."));
    if (!startTls()) {
        throw ProtocolError(QStringLiteral("The server refused STLS or the TLS handshake failed; the login was not "
                                           "sent. Server response: %1")
                                .arg(m_resultString));
    }
    capability(); // the list now describes the protected connection
    return true;
}

// Reads the greeting, so it has to run before negotiate() replaces m_resultString. "+OK ready
// <1.2@host>" gives "<1.2@host>".
void TPOP3Send::readTimeStamp()
{
    const qsizetype open = m_resultString.indexOf(u'<');
    if (open < 0)
        return;
    const QString afterOpen = m_resultString.mid(open + 1);
    const QString inside = separateLeft(afterOpen, u">");
    // Trims blanks and control characters, as the time stamp is taken.
    qsizetype begin = 0;
    qsizetype end = inside.size();
    while (begin < end && inside.at(begin) <= u' ')
        ++begin;
    while (end > begin && inside.at(end - 1) <= u' ')
        --end;
    const QString trimmed = inside.mid(begin, end - begin);
    // separateLeft() returns its whole input when there is no ">", so equal texts mean an unclosed
    // bracket and the time stamp stays empty.
    if (trimmed != afterOpen)
        m_timeStamp = QLatin1Char('<') + trimmed + QLatin1Char('>');
}

bool TPOP3Send::login()
{
    m_timeStamp.clear();
    requireSingleLine(userName(), "The user name");
    requireSingleLine(password(), "The password");
    if (!connect() || !readResult(false))
        return false;
    readTimeStamp();
    negotiate();

    const TPOP3AuthType type = authType();
    if (!m_timeStamp.isEmpty() && type != TPOP3AuthType::POP3AuthLogin) {
        if (authApop())
            return true;
        // The server rejected APOP: USER/PASS goes over a new connection.
        if (!connect() || !readResult(false) || !negotiate())
            return false;
    }
    // Reached without a time stamp or after a rejected APOP: an APOP-only account must not fall
    // back to sending its password.
    if (type == TPOP3AuthType::POP3AuthAPOP)
        return false;
    return authLogin();
}

bool TPOP3Send::authLogin()
{
    if (!sendCommand("USER " + wireText(userName()), "The user name") || !readResult(false))
        return false;
    return sendCommand("PASS " + wireText(password()), "The password") && readResult(false);
}

bool TPOP3Send::authApop()
{
    // The digest covers the time stamp with its brackets, narrowed back to bytes, followed by the
    // password; the password itself is not sent.
    const QByteArray digest = Codecs::strToHex(Codecs::md5(ByteText::narrow(m_timeStamp) + wireText(password())));
    return sendCommand("APOP " + wireText(userName()) + ' ' + digest, "The user name") && readResult(false);
}

bool TPOP3Send::logout()
{
    const bool ok = customCommand("QUIT", false);
    closeConnection();
    return ok;
}

bool TPOP3Send::reset() { return customCommand("RSET", false); }

bool TPOP3Send::noOp() { return customCommand("NOOP", false); }

bool TPOP3Send::stat()
{
    if (!customCommand("STAT", false))
        return false;
    // For "+OK 3 1200" the text is "3 1200", giving count 3 and size 1200.
    const QString text = statusText(m_resultString);
    m_statCount = toInt32(separateLeft(text, u" "));
    m_statSize = toInt32(separateRight(text, u" "));
    return true;
}

bool TPOP3Send::list(int value)
{
    const bool ok = value == 0 ? customCommand("LIST", true) : customCommand(numbered("LIST", value), false);
    m_listSize = 0;
    if (!ok)
        return false;
    if (value != 0) {
        // "+OK 2 200" leaves "2 200", then "200"; anything after another blank is dropped.
        m_listSize = toInt32(separateLeft(separateRight(statusText(m_resultString), u" "), u" "));
    } else {
        for (const QString &line : fullResult())
            m_listSize += toInt32(separateLeft(separateRight(line, u" "), u" "));
    }
    return true;
}

// Uses sendCommand() directly because customCommand() cannot ask for the capped reading of a
// message.
bool TPOP3Send::retr(int value) { return sendCommand(numbered("RETR", value)) && readResult(true, true); }

bool TPOP3Send::dele(int value) { return customCommand(numbered("DELE", value), false); }

bool TPOP3Send::top(int value, int maxLines)
{
    return sendCommand(numbered("TOP", value) + ' ' + QByteArray::number(maxLines)) && readResult(true, true);
}

bool TPOP3Send::uidl(int value)
{
    return value == 0 ? customCommand("UIDL", true) : customCommand(numbered("UIDL", value), false);
}
