#include "Data/Server/SynaClient.h"

#include "Data/Server/ProtocolError.h"

TSynaClient::TSynaClient(const QString &defaultPort) : m_targetPort(defaultPort) {}

TSynaClient::~TSynaClient() = default;

QString TSynaClient::targetHost() const
{
    std::lock_guard guard(m_mutex);
    return m_targetHost;
}

void TSynaClient::setTargetHost(const QString &host)
{
    std::lock_guard guard(m_mutex);
    m_targetHost = host;
}

QString TSynaClient::targetPort() const
{
    std::lock_guard guard(m_mutex);
    return m_targetPort;
}

void TSynaClient::setTargetPort(const QString &port)
{
    std::lock_guard guard(m_mutex);
    m_targetPort = port;
}

int TSynaClient::timeout() const
{
    std::lock_guard guard(m_mutex);
    return m_timeout;
}

void TSynaClient::setTimeout(int milliseconds)
{
    std::lock_guard guard(m_mutex);
    m_timeout = milliseconds;
}

QString TSynaClient::userName() const
{
    std::lock_guard guard(m_mutex);
    return m_userName;
}

void TSynaClient::setUserName(const QString &name)
{
    std::lock_guard guard(m_mutex);
    m_userName = name;
}

QString TSynaClient::password() const
{
    std::lock_guard guard(m_mutex);
    return m_password;
}

void TSynaClient::setPassword(const QString &password)
{
    std::lock_guard guard(m_mutex);
    m_password = password;
}

void TSynaClient::setOnBeforeConnect(std::function<void()> hook)
{
    std::lock_guard guard(m_mutex);
    m_onBeforeConnect = std::move(hook);
}

bool TSynaClient::openConnection(const QString &host, quint16 port)
{
    return m_sock.connect(host, port);
}

bool TSynaClient::startTlsOnConnection()
{
    return m_sock.startTls();
}

void TSynaClient::closeConnection()
{
    m_sock.close();
}

bool TSynaClient::sendBytes(const QByteArray &bytes)
{
    return m_sock.sendBytes(bytes);
}

QByteArray TSynaClient::receiveLine()
{
    return m_sock.recvLine(timeout());
}

QByteArray TSynaClient::receiveBytes(qsizetype count)
{
    return m_sock.recvBytes(count, timeout());
}

bool TSynaClient::socketFailed() const
{
    return m_sock.lastError() != 0;
}

bool TSynaClient::tlsActive() const
{
    return m_sock.isTlsActive();
}

bool TSynaClient::connectToTarget(bool implicitTls)
{
    std::function<void()> hook;
    QString host;
    QString port;
    {
        std::lock_guard guard(m_mutex);
        hook = m_onBeforeConnect;
        host = m_targetHost;
        port = m_targetPort;
    }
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
    for (const char byte : line) {
        if (byte == '\r' || byte == '\n' || byte == '\0')
            throw lineBreakError(what);
    }
    return sendBytes(line + "\r\n");
}
