/*
 * Connects to the target and moves command lines and replies over the socket. connectToTarget()
 * runs the hook, closes any old connection, connects and, if asked, does the TLS handshake; after
 * that, commands are sent and replies received. The socket is reached only through the small
 * virtual methods, so overriding them replaces the wire for all these steps.
 */
#include "Data/Server/SynaClient.h"

#include "Data/Server/ProtocolError.h"

TSynaClient::TSynaClient(const QString &defaultPort)
{
    setTargetPort(defaultPort);
}

void TSynaClient::setOnBeforeConnect(std::function<void()> hook)
{
    std::lock_guard guard(m_hookMutex);
    m_onBeforeConnect = std::move(hook);
}

bool TSynaClient::openConnection(const QString &host, quint16 port)
{
    return sock().connect(host, port);
}

bool TSynaClient::startTlsOnConnection()
{
    return sock().startTls();
}

void TSynaClient::closeConnection()
{
    sock().close();
}

bool TSynaClient::sendBytes(const QByteArray &bytes)
{
    return sock().sendBytes(bytes);
}

QByteArray TSynaClient::receiveLine()
{
    return sock().recvLine(timeout());
}

QByteArray TSynaClient::receiveBytes(qsizetype count)
{
    return sock().recvBytes(count, timeout());
}

bool TSynaClient::socketFailed() const
{
    return sock().lastError() != 0;
}

bool TSynaClient::tlsActive() const
{
    return sock().isTlsActive();
}

bool TSynaClient::connectToTarget(bool implicitTls)
{
    // The hook is copied under the lock but called after its release, so a hook may itself call
    // setOnBeforeConnect() without a deadlock.
    std::function<void()> hook;
    {
        std::lock_guard guard(m_hookMutex);
        hook = m_onBeforeConnect;
    }
    const QString host = targetHost();
    const QString port = targetPort();
    if (hook)
        hook();
    closeConnection();
    // A port that is not a number gives 0, which no connect reaches.
    if (!openConnection(host, port.trimmed().toUShort()))
        return false;
    if (implicitTls && !startTlsOnConnection())
        return false;
    return !socketFailed();
}

namespace {

ProtocolError lineBreakError(const char *what)
{
    return ProtocolError(
        QStringLiteral("%1 contains a line break or a NUL character; it was not sent to the server.").arg(QLatin1String(what)));
}

} // namespace

void TSynaClient::requireSingleLine(const QString &value, const char *what)
{
    for (const QChar unit : value) {
        if (unit == u'\r' || unit == u'\n' || unit == u'\0')
            throw lineBreakError(what);
    }
}

bool TSynaClient::sendCommand(const QByteArray &line, const char *what)
{
    // The finished line is checked because a break inside it would make the server see two
    // commands, as in "NOOP\r\nLOGOUT".
    for (const char byte : line) {
        if (byte == '\r' || byte == '\n' || byte == '\0')
            throw lineBreakError(what);
    }
    return sendBytes(line + "\r\n");
}
