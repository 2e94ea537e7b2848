#pragma once

#include "Platform/Network/BlockSocket.h"

#include <QByteArray>
#include <QString>

#include <mutex>

// The base of the mail protocol clients: where and as whom to connect, and the
// connection itself. The parameters are read by the thread that drives the
// client and written by the settings and dialogs on other threads, so each is
// read and written under the client's own lock.
class ProtocolClient
{
public:
    ProtocolClient();
    virtual ~ProtocolClient();
    ProtocolClient(const ProtocolClient &) = delete;
    ProtocolClient &operator=(const ProtocolClient &) = delete;

    QString targetHost() const;
    void setTargetHost(const QString &host);
    // The port as decimal text.
    QString targetPort() const;
    void setTargetPort(const QString &port);
    QString userName() const;
    void setUserName(const QString &userName);
    QString password() const;
    void setPassword(const QString &password);
    // Milliseconds allowed for each reply line; default 60000.
    int timeout() const;
    void setTimeout(int milliseconds);

    BlockSocket &sock() { return m_socket; }
    const BlockSocket &sock() const { return m_socket; }

    // The bytes a command text takes on the wire. User names and passwords may
    // hold any character; they travel as UTF-8, the rest of a command is ASCII.
    static QByteArray wireText(const QString &text);

private:
    mutable std::mutex m_mutex;
    QString m_targetHost;
    QString m_targetPort = QStringLiteral("0");
    QString m_userName;
    QString m_password;
    int m_timeout = 60000;
    BlockSocket m_socket;
};
