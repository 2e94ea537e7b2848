/*
 * Asks an HTTP or SOCKS5 proxy, over a connected channel, to carry the connection on to a target
 * host. open() checks the host and picks the dialogue by proxy type; a dialogue returns only when
 * the proxy has agreed and otherwise throws SocketError. A successful reply is read to its end,
 * because whatever follows on the channel belongs to the target.
 */
#include "Platform/Network/ProxyTunnel.h"

#include "Platform/Network/SocketError.h"

#include <QList>

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>

namespace ProxyTunnel {
namespace {

// Proxy replies are outside input: shown only shortened and as Latin-1.
QString shown(const QByteArray &reply) { return QString::fromLatin1(reply.left(200)); }

void openHttp(Channel &channel, const ProxySettings &proxy, const QString &host, quint16 port)
{
    // An IPv6 address goes in brackets to keep its colons apart from the one before the port: ::1
    // and 993 give [::1]:993.
    const QString authority =
        (host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host) + QStringLiteral(":%1").arg(port);
    QByteArray request = "CONNECT " + authority.toUtf8() + " HTTP/1.1\r\nHost: " + authority.toUtf8() + "\r\n";
    if (!proxy.userName.isEmpty()) {
        // Base64 comes out as one unbroken line, so no character of the user name or password can
        // end the header early: a and b become a:b, sent as YTpi.
        const QByteArray credentials = proxy.userName.toUtf8() + ':' + proxy.password.toUtf8();
        request += "Proxy-Authorization: Basic " + credentials.toBase64() + "\r\n";
    }
    request += "\r\n";
    channel.send(request);

    const QByteArray status = channel.receiveLine();
    const QList<QByteArray> words = status.split(' ');
    bool numeric = false;
    // In "HTTP/1.1 200 OK" the second word is the code. With fewer than two words numeric stays
    // false, and the reply is rejected below.
    const int code = words.size() >= 2 ? words.at(1).toInt(&numeric) : 0;
    if (!status.startsWith("HTTP/") || !numeric)
        throw SocketError(EPROTO, QStringLiteral("Invalid proxy reply: %1").arg(shown(status)));
    // The headers end at an empty line; a proxy that never ends them is cut off.
    for (int headers = 0; !channel.receiveLine().isEmpty(); ++headers) {
        // Up to 100 header lines pass; the 101st that is not empty throws.
        if (headers == 100)
            throw SocketError(EPROTO, QStringLiteral("Invalid proxy reply: too many header lines"));
    }
    if (code < 200 || code > 299)
        throw SocketError(ECONNREFUSED, QStringLiteral("Proxy refused the connection: %1").arg(shown(status)));
}

QString socksReplyText(int reply)
{
    switch (reply) {
    case 1: return QStringLiteral("general failure");
    case 2: return QStringLiteral("connection not allowed by ruleset");
    case 3: return QStringLiteral("network unreachable");
    case 4: return QStringLiteral("host unreachable");
    case 5: return QStringLiteral("connection refused");
    case 6: return QStringLiteral("TTL expired");
    case 7: return QStringLiteral("command not supported");
    case 8: return QStringLiteral("address type not supported");
    default: return QStringLiteral("reply %1").arg(reply);
    }
}

QByteArray lengthPrefixed(const QString &text, const char *what)
{
    const QByteArray bytes = text.toUtf8();
    // The length travels in a single byte and counts UTF-8 bytes, not characters: "mail" becomes 4
    // and its four bytes, an empty text a lone 0.
    if (bytes.size() > 255)
        throw SocketError(EINVAL, QStringLiteral("SOCKS5 %1 is longer than 255 bytes").arg(QString::fromLatin1(what)));
    return char(bytes.size()) + bytes;
}

void openSocks5(Channel &channel, const ProxySettings &proxy, const QString &host, quint16 port)
{
    const bool withPassword = !proxy.userName.isEmpty();
    // The greeting is the version, the number of methods offered and the methods: 0 for no
    // authentication and, only when a user name is set, 2 for user name and password.
    channel.send(withPassword ? QByteArray("\x05\x02\x00\x02", 4) : QByteArray("\x05\x01\x00", 3));
    const QByteArray choice = channel.receiveBytes(2);
    if (choice.at(0) != 5)
        throw SocketError(EPROTO, QStringLiteral("Invalid SOCKS5 proxy reply"));
    const auto method = static_cast<unsigned char>(choice.at(1));
    // Method 2 is accepted only if it was offered. Method 0 skips the login even when a user name
    // is set, and other answers are refused.
    if (method == 2 && withPassword) {
        channel.send('\x01' + lengthPrefixed(proxy.userName, "user name") + lengthPrefixed(proxy.password, "password"));
        const QByteArray status = channel.receiveBytes(2);
        if (status.at(1) != 0)
            throw SocketError(ECONNREFUSED, QStringLiteral("SOCKS5 proxy rejected the user name or password"));
    } else if (method != 0) {
        throw SocketError(ECONNREFUSED, QStringLiteral("SOCKS5 proxy accepts none of our authentication methods"));
    }

    QByteArray request("\x05\x01\x00", 3);
    const QByteArray hostBytes = host.toUtf8();
    unsigned char address[16];
    // Literal addresses are tried first and travel as 4 or 16 raw bytes; text that is neither goes
    // out as a name with its length.
    if (inet_pton(AF_INET, hostBytes.constData(), address) == 1)
        request += '\x01' + QByteArray(reinterpret_cast<const char *>(address), 4);
    else if (inet_pton(AF_INET6, hostBytes.constData(), address) == 1)
        request += '\x04' + QByteArray(reinterpret_cast<const char *>(address), 16);
    else // the proxy resolves the name
        request += '\x03' + lengthPrefixed(host, "host name");
    // The port goes high byte first: 993 is 0x03E1, sent as 03 E1.
    request += char(port >> 8);
    request += char(port & 0xFF);
    channel.send(request);

    const QByteArray reply = channel.receiveBytes(4);
    if (reply.at(0) != 5)
        throw SocketError(EPROTO, QStringLiteral("Invalid SOCKS5 proxy reply"));
    if (reply.at(1) != 0)
        throw SocketError(
            ECONNREFUSED,
            QStringLiteral("SOCKS5 proxy: %1").arg(socksReplyText(static_cast<unsigned char>(reply.at(1)))));
    // The address type decides how much of the reply is left. These bytes must be consumed, or
    // they would be taken for the first data from the target; the 2 added each time is the port.
    switch (reply.at(3)) { // the bound address, unused
    case 1: channel.receiveBytes(4 + 2); break;
    case 4: channel.receiveBytes(16 + 2); break;
    // A name starts with its own length byte. The cast keeps lengths above 127 from turning
    // negative where char is signed.
    case 3: channel.receiveBytes(static_cast<unsigned char>(channel.receiveBytes(1).at(0)) + 2); break;
    default: throw SocketError(EPROTO, QStringLiteral("Invalid SOCKS5 proxy reply"));
    }
}

} // namespace

void open(Channel &channel, const ProxySettings &proxy, const QString &host, quint16 port)
{
    // The host goes into the proxy's request line: no blanks or line ends.
    const bool plain = !host.isEmpty() && std::all_of(host.begin(), host.end(), [](QChar c) {
        return c.unicode() > 0x20 && c.unicode() != 0x7F;
    });
    if (proxy.type != ProxySettings::Type::None && !plain)
        throw SocketError(EINVAL, QStringLiteral("Invalid host name for the proxy: %1").arg(host.left(100)));
    switch (proxy.type) {
    case ProxySettings::Type::None: break;
    case ProxySettings::Type::HttpConnect: openHttp(channel, proxy, host, port); break;
    case ProxySettings::Type::Socks5: openSocks5(channel, proxy, host, port); break;
    }
}

} // namespace ProxyTunnel
