/*
 * Remembers the HTTP tunnel and SOCKS settings separately and, after either is set, hands the
 * socket the one that applies. The order of the two setters therefore does not matter, and
 * clearing the tunnel's host brings the SOCKS proxy back.
 */
#include "Platform/Network/SocketProxyTarget.h"

#include "Platform/Network/BlockSocket.h"

namespace {

ProxySettings toSettings(ProxySettings::Type type, const ProxyServer &server)
{
    ProxySettings settings;
    settings.type = type;
    settings.host = server.host;
    // A port the socket cannot use stays 0, which fails the connect.
    settings.port = server.port > 0 && server.port <= 65535 ? static_cast<quint16>(server.port) : 0;
    settings.userName = server.user;
    settings.password = server.password;
    return settings;
}

} // namespace

void SocketProxyTarget::setTunnelProxy(const ProxyServer &proxy)
{
    m_tunnel = proxy;
    apply();
}

void SocketProxyTarget::setSocksProxy(const ProxyServer &proxy)
{
    m_socks = proxy;
    apply();
}

void SocketProxyTarget::apply()
{
    // An empty host marks a proxy as unset, whatever its other fields hold.
    if (!m_tunnel.host.isEmpty())
        m_socket.setProxy(toSettings(ProxySettings::Type::HttpConnect, m_tunnel));
    else if (!m_socks.host.isEmpty())
        m_socket.setProxy(toSettings(ProxySettings::Type::Socks5, m_socks));
    else
        m_socket.setProxy(ProxySettings{});
}
