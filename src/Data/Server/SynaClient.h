#pragma once

#include "Platform/Network/ProtocolClient.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <mutex>

// The wire of the POP3 and IMAP clients: connecting as a login does, sending a
// command line, receiving reply lines and literals.
class TSynaClient : public ProtocolClient
{
public:
    explicit TSynaClient(const QString &defaultPort);

    // Called right before every connect of a login (the connect begins by
    // closing the socket, which reports a close). A POP3 login whose APOP is
    // rejected connects twice.
    void setOnBeforeConnect(std::function<void()> hook);

protected:
    // The socket by default; the socket raises SocketError when its raising is
    // on, otherwise these return false or an empty array and socketFailed() is
    // true. Overridden only to feed replies from memory (the fuzz target).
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
    mutable std::mutex m_hookMutex;
    std::function<void()> m_onBeforeConnect;
};
