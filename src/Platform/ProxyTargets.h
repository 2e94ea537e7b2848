#pragma once

#include <QString>

// One proxy server as the settings hand it to a connection. An empty host
// means no proxy.
struct ProxyServer
{
    QString host;
    int port = 0;
    QString user;
    QString password;

    bool operator==(const ProxyServer &) const = default;
};

// The HTTP client of one web request (update check, auto-configuration).
class WebRequestProxyTarget
{
public:
    virtual ~WebRequestProxyTarget() = default;
    virtual void setHttpProxy(const ProxyServer &proxy) = 0;
    virtual void setSocksProxy(const ProxyServer &proxy) = 0; // of the client's socket
};

// The socket of one mail connection, before it connects.
class MailConnectionProxyTarget
{
public:
    virtual ~MailConnectionProxyTarget() = default;
    // A proxy reached with the HTTP CONNECT method.
    virtual void setTunnelProxy(const ProxyServer &proxy) = 0;
    virtual void setSocksProxy(const ProxyServer &proxy) = 0;
};
