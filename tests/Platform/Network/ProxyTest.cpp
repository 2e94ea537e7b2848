/*
 * Tests connecting through HTTP CONNECT and SOCKS5 proxies, with a FakeServer script playing the
 * proxy and then the mail server behind it. The whole proxy dialogue happens inside
 * BlockSocket::connect, so a refusal surfaces there as a SocketError, and on success the next
 * bytes read belong to the target. The hooks are checked to make sure that the dialogue is not
 * mixed with mail traffic. Each script is built completely before start() and before the socket
 * connects.
 */
#include "NetworkTestHelpers.h"

#include "support/FakeServer.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace std::chrono_literals;

namespace {

ProxySettings proxyAt(const FakeServer &server, ProxySettings::Type type, const QString &user = {},
                      const QString &password = {})
{
    ProxySettings proxy;
    proxy.type = type;
    proxy.host = QStringLiteral("127.0.0.1");
    proxy.port = server.port();
    proxy.userName = user;
    proxy.password = password;
    return proxy;
}

} // namespace

TEST(HttpProxy, TunnelCarriesTlsToTheTargetAndHidesTheCredentials)
{
    QTemporaryDir folder;
    const TestCertificates::Identity authority = TestCertificates::authority();
    FakeServer proxy; // plays the proxy and, behind the tunnel, the mail server
    // The script is followed in order on one connection: CONNECT request, proxy reply, then the
    // TLS handshake of the target. The credentials are sent as Base64 of "user:password". The
    // password may itself hold a colon, as here, because only the first one separates the two, and
    // its ö travels as the UTF-8 bytes C3 B6.
    proxy.expectLine("CONNECT localhost:993 HTTP/1.1")
        .expectLine("Host: localhost:993")
        .expectLine("Proxy-Authorization: Basic " + QByteArray("proxy user:pa:ss w\xc3\xb6rd").toBase64())
        .expectLine("")
        .send("HTTP/1.1 200 Connection established\r\nProxy-Agent: fake\r\n\r\n")
        .startTls(TestCertificates::serverFor(authority))
        .sendLine("* OK behind the proxy");
    proxy.start();

    BlockSocket socket;
    HookRecorder hooks;
    hooks.attach(socket);
    socket.setProxy(
        proxyAt(proxy, ProxySettings::Type::HttpConnect, QStringLiteral("proxy user"), QStringLiteral("pa:ss wörd")));
    TlsSettings tls;
    tls.caFile = writeFile(folder, QStringLiteral("ca.pem"), authority.certificatePem);
    socket.setTlsSettings(tls);
    ASSERT_TRUE(socket.connect(QStringLiteral("localhost"), 993));
    // Connect names the target, while ResolvingBegin names the proxy, since that is the only host
    // this side looks up and dials.
    EXPECT_EQ(hooks.valueOf(SocketReason::Connect), "localhost:993");
    EXPECT_EQ(hooks.valueOf(SocketReason::ResolvingBegin), QStringLiteral("127.0.0.1:%1").arg(proxy.port()));
    ASSERT_TRUE(socket.startTls());
    EXPECT_EQ(socket.verifyResult(), 0) << "verified against the target's name, not the proxy's";
    EXPECT_EQ(socket.recvLine(5000), "* OK behind the proxy");
    EXPECT_EQ(hooks.sent, "") << "the proxy dialogue stays out of the traffic hook";
    EXPECT_EQ(hooks.received, "* OK behind the proxy\r\n");
    EXPECT_TRUE(proxy.waitFinished(5s));
    EXPECT_EQ(proxy.failures(), QStringList());
}

TEST(HttpProxy, DataFollowingTheProxyReplyIsKept)
{
    FakeServer proxy;
    // The proxy's reply and the first mail line go out in one send, so both may arrive in a single
    // read. What follows the blank line must stay buffered for recvLine. With no user name set, no
    // Proxy-Authorization line is expected between Host and the blank line.
    proxy.expectLine("CONNECT 192.0.2.7:110 HTTP/1.1")
        .expectLine("Host: 192.0.2.7:110")
        .expectLine("")
        .send("HTTP/1.0 200 OK\r\n\r\n+OK POP3 ready\r\n");
    proxy.start();
    BlockSocket socket;
    socket.setProxy(proxyAt(proxy, ProxySettings::Type::HttpConnect));
    ASSERT_TRUE(socket.connect(QStringLiteral("192.0.2.7"), 110));
    EXPECT_EQ(socket.recvLine(5000), "+OK POP3 ready");
}

TEST(HttpProxy, RefusalEndsTheConnect)
{
    FakeServer proxy;
    // The three reads take the CONNECT line, the Host line and the blank line that ends the
    // request.
    proxy.readLine().readLine().readLine().sendLine("HTTP/1.1 407 Proxy Authentication Required").sendLine("").stall();
    proxy.start();
    BlockSocket socket;
    HookRecorder hooks;
    hooks.attach(socket);
    socket.setProxy(proxyAt(proxy, ProxySettings::Type::HttpConnect));
    const SocketError error = expectSocketError([&] { socket.connect(QStringLiteral("mail.example"), 143); });
    // The TCP connection to the proxy did succeed here. The refusal is still reported as
    // ECONNREFUSED with the proxy's status line as the reason, and no Connect event may appear,
    // because the target was not reached.
    EXPECT_EQ(error.code(), ECONNREFUSED);
    EXPECT_EQ(error.errorMessage(), "Proxy refused the connection: HTTP/1.1 407 Proxy Authentication Required");
    EXPECT_FALSE(socket.isConnected());
    EXPECT_FALSE(hooks.reasons().contains(SocketReason::Connect));
}

TEST(HttpProxy, HostWithLineBreakNeverReachesTheProxy)
{
    FakeServer proxy;
    proxy.stall();
    proxy.start();
    BlockSocket socket;
    socket.setProxy(proxyAt(proxy, ProxySettings::Type::HttpConnect));
    // The host is copied into the request's lines, where CR LF would end the line and begin a new
    // header. The connect therefore has to fail with EINVAL.
    EXPECT_EQ(expectSocketError([&] { socket.connect(QStringLiteral("mail.example\r\nX-Evil: 1"), 143); }).code(),
              EINVAL);
}

TEST(Socks5Proxy, AuthenticatesAndConnectsByName)
{
    FakeServer proxy;
    // The client offers two methods, 00 (none) and 02 (user name and password), and the proxy
    // picks 02. Strings carry a length byte in front: 05 for "alice", 0c for the 12 characters of
    // "mail.example". The port is big-endian, so 03 e1 is 3 * 256 + 225 = 993. Explicit sizes are
    // needed because the data contains zero bytes, and the literals are split so that a hex escape
    // does not swallow the letters after it.
    proxy.expectBytes(QByteArray("\x05\x02\x00\x02", 4))
        .send(QByteArray("\x05\x02", 2))
        .expectBytes(QByteArray("\x01\x05"
                                "alice"
                                "\x06"
                                "s3cr3t",
                                14))
        .send(QByteArray("\x01\x00", 2))
        .expectBytes(QByteArray("\x05\x01\x00\x03\x0c"
                                "mail.example"
                                "\x03\xe1",
                                19))
        .send(QByteArray("\x05\x00\x00\x03\x04"
                         "host"
                         "\x00\x00",
                         11))
        .sendLine("* OK via SOCKS");
    proxy.start();
    BlockSocket socket;
    HookRecorder hooks;
    hooks.attach(socket);
    socket.setProxy(proxyAt(proxy, ProxySettings::Type::Socks5, QStringLiteral("alice"), QStringLiteral("s3cr3t")));
    ASSERT_TRUE(socket.connect(QStringLiteral("mail.example"), 993));
    EXPECT_EQ(socket.recvLine(5000), "* OK via SOCKS");
    // The proxy's final reply carries a bound address of variable length, here the name "host" and
    // two port bytes. It has to be consumed exactly, or its remainder would run into the greeting.
    EXPECT_FALSE(hooks.received.contains("host")) << "the proxy's reply stays out of the traffic hook";
    EXPECT_TRUE(proxy.waitFinished(5s));
    EXPECT_EQ(proxy.failures(), QStringList());
}

TEST(Socks5Proxy, ConnectsToAnAddressWithoutAuthentication)
{
    FakeServer proxy;
    proxy.expectBytes(QByteArray("\x05\x01\x00", 3))
        .send(QByteArray("\x05\x00", 2))
        .expectBytes(QByteArray("\x05\x01\x00\x01\xc0\x00\x02\x07\x00\x6e", 10))
        .send(QByteArray("\x05\x00\x00\x04", 4) + QByteArray(16, '\0') + QByteArray(2, '\0'))
        .sendLine("+OK");
    proxy.start();
    BlockSocket socket;
    socket.setProxy(proxyAt(proxy, ProxySettings::Type::Socks5));
    ASSERT_TRUE(socket.connect(QStringLiteral("192.0.2.7"), 110));
    EXPECT_EQ(socket.recvLine(5000), "+OK");
}

struct SocksRefusal
{
    const char *name;
    QByteArray afterGreeting; // the proxy's replies
    const char *message;
};

class Socks5Refusal : public ::testing::TestWithParam<SocksRefusal>
{};

TEST_P(Socks5Refusal, EndsTheConnectWithTheReason)
{
    FakeServer proxy;
    // All replies of a case are sent together right after the greeting, without waiting for the
    // client's next messages. The socket has to take them apart step by step and stop at the first
    // one that refuses.
    proxy.expectBytes(QByteArray("\x05\x02\x00\x02", 4)).send(GetParam().afterGreeting).stall();
    proxy.start();
    BlockSocket socket;
    socket.setProxy(proxyAt(proxy, ProxySettings::Type::Socks5, QStringLiteral("bob"), QStringLiteral("x")));
    const SocketError error = expectSocketError([&] { socket.connect(QStringLiteral("mail.example"), 110); });
    EXPECT_EQ(error.errorMessage(), QString::fromLatin1(GetParam().message));
    EXPECT_FALSE(socket.isConnected());
}

// The cases fail one stage later each time, except the last. ff rejects the offered methods; 02
// then 01 01 rejects the password; 02, 01 00 and then reply code 05 accepts the login but reports
// the target as refusing. "NotSocks" fails on its first byte, which is "H" instead of 05.
INSTANTIATE_TEST_SUITE_P(
    Replies, Socks5Refusal,
    ::testing::Values(SocksRefusal{"NoAcceptableMethod", QByteArray("\x05\xff", 2),
                                   "SOCKS5 proxy accepts none of our authentication methods"},
                      SocksRefusal{"WrongPassword", QByteArray("\x05\x02\x01\x01", 4),
                                   "SOCKS5 proxy rejected the user name or password"},
                      SocksRefusal{"TargetRefused", QByteArray("\x05\x02\x01\x00\x05\x05\x00\x01", 8),
                                   "SOCKS5 proxy: connection refused"},
                      SocksRefusal{"NotSocks", QByteArray("HTTP/1.1 400 Bad\r\n", 18), "Invalid SOCKS5 proxy reply"}),
    [](const auto &info) { return std::string(info.param.name); });
