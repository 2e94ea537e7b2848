/*
 * Runs a minimal IMAP session over the socket of a single client object. connect() closes the old
 * connection, opens a new one and logs in, openInbox() selects INBOX, and disconnect() logs out
 * and closes. Their tagged commands go through command(), which notes the message count and the
 * last line received on its way to the tagged reply. getErrorText() later uses that line to
 * explain a failure.
 */
#include "MiniImapAccount.h"

MiniImapAccount::MiniImapAccount(ServerEventHandler serverHandler, MailEventHandler mailHandler)
    : SynaBaseServer(-1, std::move(serverHandler), std::move(mailHandler))
{
    setupSocket(m_client.sock(), false, false, false, false, false);
}

// The worker has to end here, while m_client and the overrides of this class still exist.
MiniImapAccount::~MiniImapAccount() { stopWorker(); }

QString MiniImapAccount::escapeString(const QString &text) const
{
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

void MiniImapAccount::setSecurity(bool implicit, bool startTls, bool tls12, bool tls13, bool acceptAny)
{
    implicitTls = implicit;
    setupSocket(m_client.sock(), implicit, startTls, tls12, tls13, acceptAny);
}

bool MiniImapAccount::command(const QByteArray &text)
{
    // The blank belongs to the tag, so that "S1 " does not match a reply to S10.
    const QByteArray tag = "S" + QByteArray::number(++m_tag) + ' ';
    BlockSocket &socket = m_client.sock();
    socket.sendBytes(tag + text + "\r\n");
    for (;;) {
        const QByteArray line = socket.recvLine(m_client.timeout());
        m_lastReply = QString::fromLatin1(line);
        // The 9 is two characters for "* " and seven for " EXISTS": "* 12 EXISTS" has 11, which
        // leaves 2 digits.
        if (line.startsWith("* ") && line.endsWith(" EXISTS"))
            m_count = line.mid(2, line.size() - 9).toInt();
        if (line.startsWith(tag))
            return line.mid(tag.size()).startsWith("OK");
    }
}

bool MiniImapAccount::connect()
{
    applyMailProxy(checkOptions());
    m_loggedIn = false;
    m_count = -1;
    BlockSocket &socket = m_client.sock();
    // As a protocol client does: the login starts by closing the last connection.
    ignoreNextClose();
    socket.close();
    socket.connect(m_client.targetHost(), static_cast<quint16>(m_client.targetPort().toUInt()));
    // With implicit TLS the handshake comes first, as even the greeting is encrypted.
    if (implicitTls)
        socket.startTls();
    if (socket.recvLine(m_client.timeout()).startsWith("* OK")) {
        const QByteArray user = ProtocolClient::wireText(escapeString(m_client.userName()));
        const QByteArray password = ProtocolClient::wireText(escapeString(m_client.password()));
        m_loggedIn = command("LOGIN \"" + user + "\" \"" + password + '"');
    }
    setTlsInfo(formatTlsInfo(implicitTls, &socket));
    return isConnected();
}

bool MiniImapAccount::openInbox() { return command("SELECT INBOX"); }

void MiniImapAccount::disconnect()
{
    try {
        if (isConnected())
            command("LOGOUT");
    } catch (const std::exception &) {
        // closed below in every case
    }
    m_client.sock().close();
    m_loggedIn = false;
}

QString MiniImapAccount::getErrorText(const std::exception &exception)
{
    setTlsInfo(formatTlsInfo(implicitTls, &m_client.sock()));
    // A last reply with OK in it does not explain an error, so it is left out of the text.
    const QString reply = m_lastReply.contains(QLatin1String(" OK")) ? QString() : m_lastReply;
    return formatErrorText(exception, &m_client.sock(), reply);
}
