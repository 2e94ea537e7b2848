#pragma once

#include <QString>

// A proxy that mail connections are tunnelled through.
struct ProxySettings
{
    enum class Type {
        None,
        HttpConnect, // HTTP proxy, "CONNECT host:port"; Basic authentication when a user is set
        Socks5,      // SOCKS5; user name/password authentication when a user is set
    };

    Type type = Type::None;
    QString host;
    quint16 port = 0;
    QString userName;
    QString password;
};
