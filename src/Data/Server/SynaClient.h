#pragma once

#include "Platform/Network/BlockSocket.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <mutex>

// What the POP3 and IMAP clients share: the connection parameters and the
// socket. The parameters may be set from any thread (the account's settings
// accessors) while the client works on another; each read takes a copy.
class TSynaClient
{
public:
    explicit TSynaClient(const QString &defaultPort);
    virtual ~TSynaClient();
    TSynaClient(const TSynaClient &) = delete;
    TSynaClient &operator=(const TSynaClient &) = delete;

    QString targetHost() const;
    void setTargetHost(const QString &host);
    // Decimal text.
    QString targetPort() const;
    void setTargetPort(const QString &port);
    // Milliseconds allowed for each reply line and each literal.
    int timeout() const;
    void setTimeout(int milliseconds);
    QString userName() const;
    void setUserName(const QString &name);
    QString password() const;
    void setPassword(const QString &password);

    BlockSocket &sock() { return m_sock; }
    const BlockSocket &sock() const { return m_sock; }

    // Called right before every connect of a login (the connect begins by
    // closing the socket, which reports a close). A POP3 login whose APOP is
    // rejected connects twice.
    void setOnBeforeConnect(std::function<void()> hook);

protected:
    // The wire. The socket raises SocketError when its raising is on; otherwise
    // these return false or an empty array and socketFailed() is true.
    // Overridden only to feed replies from memory (the fuzz target).
    virtual bool openConnection(const QString &host, quint16 port);
    virtual bool startTlsOnConnection();
    virtual void closeConnection();
    virtual bool sendBytes(const QByteArray &bytes);
    virtual QByteArray receiveLine();
    virtual QByteArray receiveBytes(qsizetype count);
    virtual bool socketFailed() const;
    virtual bool tlsActive() const;

    // Closes any earlier connection, connects to the target and, with
    // implicitTls, runs the TLS handshake. True when no socket error occurred.
    bool connectToTarget(bool implicitTls);
    // Sends the line and CR LF in one write. A line holding CR, LF or NUL is
    // never sent: ProtocolError names what in it came from outside.
    bool sendCommand(const QByteArray &line, const char *what = "A command");
    // ProtocolError unless the value is free of CR, LF and NUL.
    static void requireSingleLine(const QString &value, const char *what);

private:
    mutable std::mutex m_mutex; // the parameters and the hook
    QString m_targetHost;
    QString m_targetPort;
    int m_timeout = 60000;
    QString m_userName;
    QString m_password;
    std::function<void()> m_onBeforeConnect;

    BlockSocket m_sock;
};
