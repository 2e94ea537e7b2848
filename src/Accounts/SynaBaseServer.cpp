/*
 * Keeps the account's login data in the protocol client and turns that client's socket events into
 * account state. The accessors read and write the client under the account's lock, and a flag
 * beside it tells a session password from a set one. setupSocket() installs two hooks: the status
 * hook moves the connected flag, starts or ends the session's work and logs the event, while the
 * traffic hook feeds the watchdog and the query log. ignoreNextClose() has to come before a close
 * that belongs to a reconnect, because the status hook takes an unannounced close as the end of
 * the check.
 */
#include "Accounts/SynaBaseServer.h"

#include "Platform/Synchelper.h"
#include "Platform/Network/BlockSocket.h"
#include "Platform/Network/ProtocolClient.h"
#include "Platform/Network/SocketProxyTarget.h"
#include "Platform/Network/TlsSettings.h"

SynaBaseServer::SynaBaseServer(qint32 uniqueId, ServerEventHandler serverHandler, MailEventHandler mailHandler)
    : BaseServer(uniqueId, std::move(serverHandler), std::move(mailHandler))
{}

// --- login data ---

QString SynaBaseServer::getHost() const
{
    ReadLock guard(*this);
    const ProtocolClient *client = getClient();
    return client ? client->targetHost() : QString();
}

// Gives an empty text while a session password is in use, although hasPassword() then still
// answers true because it asks the client itself.
QString SynaBaseServer::getPassword() const
{
    ReadLock guard(*this);
    const ProtocolClient *client = getClient();
    return client && !m_sessionPassword ? client->password() : QString();
}

int SynaBaseServer::getPort() const
{
    ReadLock guard(*this);
    const ProtocolClient *client = getClient();
    bool ok = false;
    const int port = client ? client->targetPort().toInt(&ok) : 0;
    // A port text that is no number, such as "imap", gives 0, the same as a missing client.
    return ok ? port : 0;
}

QString SynaBaseServer::getUserName() const
{
    ReadLock guard(*this);
    const ProtocolClient *client = getClient();
    return client ? client->userName() : QString();
}

bool SynaBaseServer::hasPassword() const
{
    ReadLock guard(*this);
    const ProtocolClient *client = getClient();
    return client && !client->password().isEmpty();
}

void SynaBaseServer::setLogin(const QString &host, const QString &userName, const QString &password)
{
    WriteLock guard(*this);
    ProtocolClient *client = getClient();
    if (!client)
        return;
    client->setUserName(userName);
    client->setPassword(password);
    client->setTargetHost(host);
    // The password now counts as a set one: getPassword() shows it again and
    // forgetSessionPassword() leaves it alone.
    m_sessionPassword = false;
}

void SynaBaseServer::setPort(int port)
{
    WriteLock guard(*this);
    if (ProtocolClient *client = getClient())
        client->setTargetPort(QString::number(port));
}

void SynaBaseServer::setSessionPassword(const QString &password)
{
    WriteLock guard(*this);
    ProtocolClient *client = getClient();
    if (!client)
        return;
    client->setPassword(password);
    m_sessionPassword = true;
}

void SynaBaseServer::forgetSessionPassword()
{
    WriteLock guard(*this);
    ProtocolClient *client = getClient();
    // Only a password that came through setSessionPassword() is cleared; one from setLogin() stays
    // in the client.
    if (!client || !m_sessionPassword)
        return;
    client->setPassword(QString());
    m_sessionPassword = false;
}

bool SynaBaseServer::isConnected() const
{
    ReadLock guard(*this);
    return m_connected;
}

// --- the socket ---

void SynaBaseServer::setupSocket(BlockSocket &socket, bool implicitTls, bool startTls, bool tls12, bool tls13,
                                 bool acceptAnyCertificate)
{
    socket.setRaiseExcept(true);
    socket.setConnectionTimeout(connectionTimeout);
    const bool tlsInUse = implicitTls || startTls;
    TlsSettings tls;
    if (tlsInUse) {
        // The newer version wins when both flags are set, so tls12 and tls13 together give
        // TLSv1_3; with neither flag the choice is All.
        tls.sslType = tls13 ? SslType::TLSv1_3 : tls12 ? SslType::TLSv1_2 : SslType::All;
        // The server name (SNI and the certificate check) is the host connected to.
        tls.caFile = TlsSettings::defaultCaFile();
    }
    tls.verifyCert = !acceptAnyCertificate;
    socket.setTlsSettings(tls);
    // Both hooks hold the account by plain pointer, and this one also the socket by reference, so
    // both objects must outlive the last event the socket reports.
    socket.setOnStatus([this, &socket](SocketReason reason, const QString &value) { onStatus(socket, reason, value); });
    socket.setOnMonitor([this](bool writing, QByteArrayView data) { onMonitor(writing, data); });
    setTlsInfo(formatTlsInfo(tlsInUse, &socket));
}

void SynaBaseServer::onStatus(BlockSocket &socket, SocketReason reason, const QString &value)
{
    if (reason == SocketReason::SocketClose) {
        bool ends = false;
        {
            WriteLock guard(*this);
            // An announced close uses up one count and leaves m_connected as it is. With a count
            // of 2, two closes are only logged and the third ends the check.
            if (m_closeEventsToIgnore > 0) {
                --m_closeEventsToIgnore;
            } else {
                m_connected = false;
                ends = true;
            }
        }
        // finishQuery(), like onConnected() below, is called after the guarded block has ended, so
        // the lock taken here is not held during the call. Both also run before the event's own
        // log line is added.
        if (ends)
            finishQuery();
    } else if (reason == SocketReason::Connect) {
        {
            WriteLock guard(*this);
            m_connected = true;
        }
        onConnected();
    }
    const QString line = formatStatusLine(socket, static_cast<int>(reason), value);
    if (!line.isEmpty())
        getQueryLog().add(line);
}

void SynaBaseServer::onMonitor(bool writing, QByteArrayView data)
{
    // Traffic in either direction counts as a sign of life, whether or not it is a login.
    resetWatchdog();
    // Only a login can hold the password, and only one the log shows: the
    // bulk of a check's data needs no look-up.
    const ProtocolClient *client = getClient();
    const bool login = mayShowLogin(data);
    const QString password = login && client ? escapeString(client->password()) : QString();
    // The last argument says that the log holds less than was transferred: for 600 bytes, 512 are
    // kept and it is true.
    getQueryLog().addTraffic(writing, monitorBytesFor(data, password), data.size() > monitorBytes);
}

void SynaBaseServer::ignoreNextClose()
{
    WriteLock guard(*this);
    // A count and not a flag, so that several announced closes can be outstanding. A call that no
    // close follows would swallow the session's real close, and finishQuery() would not run for
    // it.
    ++m_closeEventsToIgnore;
}

void SynaBaseServer::applyMailProxy(const CheckOptions &options)
{
    ProtocolClient *client = getClient();
    if (!client)
        return;
    SocketProxyTarget target(client->sock());
    if (options.tunnelProxy)
        target.setTunnelProxy(*options.tunnelProxy);
    if (options.socksProxy)
        target.setSocksProxy(*options.socksProxy);
}

void SynaBaseServer::abortConnection()
{
    // Takes no account lock here, unlike the accessors above.
    if (ProtocolClient *client = getClient())
        client->sock().abort();
}

void SynaBaseServer::resetConnectionAbort()
{
    if (ProtocolClient *client = getClient())
        client->sock().resetAbort();
}
