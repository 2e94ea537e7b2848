#pragma once

#include "Platform/ProxyTargets.h"

class BlockSocket;

// Hands the proxy settings of a mail connection to its socket before it
// connects. The socket carries one proxy: the HTTP tunnel when one is set,
// otherwise the SOCKS proxy when one is set, otherwise none.
class SocketProxyTarget : public MailConnectionProxyTarget
{
public:
    explicit SocketProxyTarget(BlockSocket &socket) : m_socket(socket) {}

    void setTunnelProxy(const ProxyServer &proxy) override;
    void setSocksProxy(const ProxyServer &proxy) override;

private:
    void apply();

    BlockSocket &m_socket;
    ProxyServer m_tunnel;
    ProxyServer m_socks;
};
