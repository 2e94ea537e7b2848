// Hostile server replies to the POP3 and IMAP clients, and the IMAP account's
// reading of the state fetch, in place and whole alike. The first byte picks
// the client and its options; the rest is everything the server sends. The
// clients talk to memory instead of a socket: commands are dropped, replies
// come from the input, and running out of input is a time-out.
#include "Accounts/ImapFetchLine.h"
#include "Accounts/ImapSend.h"
#include "Accounts/Pop3Send.h"
#include "Accounts/ProtocolError.h"
#include "Platform/Network/SocketError.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace {

// What a scripted server sends, read the way the socket reads it.
class Replies
{
public:
    explicit Replies(QByteArrayView data) : m_data(data) {}

    QByteArray line()
    {
        if (m_pos >= m_data.size())
            throw SocketError(ETIMEDOUT, QStringLiteral("Connection timed out"));
        qsizetype end = m_pos;
        while (end < m_data.size() && m_data[end] != '\n' && m_data[end] != '\r')
            ++end;
        QByteArray text = m_data.sliced(m_pos, end - m_pos).toByteArray();
        m_pos = end;
        // CR LF, a lone LF or a lone CR ends the line.
        if (m_pos < m_data.size() && m_data[m_pos] == '\r')
            ++m_pos;
        if (m_pos < m_data.size() && m_data[m_pos] == '\n')
            ++m_pos;
        return text;
    }

    QByteArray bytes(qsizetype count)
    {
        if (count > m_data.size() - m_pos)
            throw SocketError(ETIMEDOUT, QStringLiteral("Connection timed out"));
        QByteArray text = m_data.sliced(m_pos, count).toByteArray();
        m_pos += count;
        return text;
    }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

template <typename Client>
class ScriptedClient : public Client
{
public:
    explicit ScriptedClient(QByteArrayView replies) : m_replies(replies)
    {
        Client::setUserName(QStringLiteral("user"));
        Client::setPassword(QStringLiteral("pa\"ss\\word"));
    }

protected:
    bool openConnection(const QString &, quint16) override
    {
        m_tls = false;
        return true;
    }
    bool startTlsOnConnection() override
    {
        m_tls = true;
        return true;
    }
    void closeConnection() override {}
    bool sendBytes(const QByteArray &bytes) override
    {
        if (!bytes.endsWith("\r\n") || bytes.chopped(2).contains('\n') || bytes.chopped(2).contains('\r'))
            __builtin_trap(); // a command line was broken open
        return true;
    }
    QByteArray receiveLine(int) override { return m_replies.line(); }
    QByteArray receiveLineKept(int, qsizetype keep, qint64 &length) override
    {
        QByteArray line = m_replies.line();
        length = line.size();
        line.truncate(keep);
        return line;
    }
    QByteArray receiveBytes(qsizetype count, int, int) override { return m_replies.bytes(count); }
    bool socketFailed() const override { return false; }
    bool tlsActive() const override { return m_tls; }

private:
    Replies m_replies;
    bool m_tls = false;
};

void runPop3(std::uint8_t options, QByteArrayView replies)
{
    ScriptedClient<TPOP3Send> client(replies);
    client.setAutoTls(options & 2);
    client.setFullSsl(options & 4);
    client.setAuthType(static_cast<TPOP3AuthType>((options >> 3) % 3));
    client.login();
    client.stat();
    client.list(0);
    client.list(2);
    client.uidl(0);
    client.top(1, 5);
    client.retr(1);
    (void)client.findCap(QStringLiteral("TOP"));
    client.dele(1);
    client.logout();
}

void runImap(std::uint8_t options, QByteArrayView replies)
{
    ScriptedClient<TIMAPSend> client(replies);
    client.setAutoTls(options & 2);
    client.setFullSsl(options & 4);
    client.setUid(options & 8);
    client.setMaxLiteralSize(1 << 16);
    client.login();
    QStringList lines;
    client.list(QString(), lines);
    client.selectFolder(QStringLiteral("INBOX"));
    (void)client.statusFolder(QStringLiteral("INBOX"), QStringLiteral("UNSEEN"));
    client.imapCommand(QStringLiteral("UID FETCH 1:* (FLAGS INTERNALDATE RFC822.SIZE)"));
    ImapFetchLine message;
    for (const QString &line : client.fullResult()) {
        if (ImapFetchLine::read(line, message) && (message.uid.isEmpty() || message.size < 0))
            __builtin_trap(); // a message always has its unique id, never a negative size
    }
    // The reply read in place says what its responses read whole say.
    QList<ImapFetchLine> whole;
    for (const QList<ImapToken> &response : ImapTokens::untagged(client.fullResult())) {
        if (ImapFetchLine::read(response, message))
            whole << message;
    }
    qsizetype next = 0;
    ImapFetchLine::readReply(client.replyLines(), [&whole, &next](const ImapFetchLine &read) {
        const ImapFetchLine *same = next < whole.size() ? &whole.at(next++) : nullptr;
        if (!same || same->uid != read.uid || same->internalDate != read.internalDate || same->size != read.size
            || same->seen != read.seen)
            __builtin_trap();
    });
    if (next != whole.size())
        __builtin_trap();
    client.imapCommand(QStringLiteral("UID FETCH 5 (BODY.PEEK[HEADER])"));
    (void)client.firstLiteralLines();
    client.fetchHeader(1, lines);
    (void)client.messageSize(1);
    QString flags;
    client.getFlagsMess(1, flags);
    client.searchMess(QStringLiteral("UNSEEN"), lines);
    quint32 uid = 0;
    client.getUID(1, uid);
    client.deleteMess(4294967295u);
    client.logout();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArrayView replies(data + 1, static_cast<qsizetype>(size - 1));
    try {
        if (data[0] & 1)
            runImap(data[0], replies);
        else
            runPop3(data[0], replies);
    } catch (const SocketError &) {
    } catch (const ProtocolError &) {
    }
    return 0;
}
