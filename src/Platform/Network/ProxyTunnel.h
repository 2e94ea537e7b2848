#pragma once

#include "Platform/Network/ProxySettings.h"

#include <QByteArray>
#include <QString>

// Opens a tunnel through a proxy to host:port over an already connected socket.
// The proxy dialogue carries the proxy's credentials, so the socket runs it
// without its traffic hook.
namespace ProxyTunnel {

// What the tunnel needs of the socket; each call raises SocketError on failure.
class Channel
{
public:
    virtual ~Channel() = default;
    virtual void send(const QByteArray &data) = 0;
    virtual QByteArray receiveLine() = 0; // without its line end
    virtual QByteArray receiveBytes(qsizetype count) = 0;
};

// Raises SocketError (ECONNREFUSED when the proxy refuses, EPROTO when it answers
// nonsense, EINVAL for settings it cannot carry).
void open(Channel &channel, const ProxySettings &proxy, const QString &host, quint16 port);

} // namespace ProxyTunnel
