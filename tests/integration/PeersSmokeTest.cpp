// Proves the loopback test peers really answer: a verified TLS handshake with
// the IMAPS listener and a block-list look-up at the DNS server.
#include "support/TestPeers.h"

#include <QStringList>

#include <ares.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

int connectLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Handshake with the IMAPS listener, verifying the peer against `caFile` and the
// host name `host`; returns the verification result and the first server line.
std::pair<long, std::string> imapsHandshake(const QString &caFile, const char *host)
{
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    SSL_CTX_load_verify_locations(context.get(), caFile.toLocal8Bit().constData(), nullptr);
    // With SSL_VERIFY_NONE a client completes the handshake even when the certificate fails, so
    // the exact error code can be told apart from a failed connection.
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr); // the result is read below
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), SSL_free);
    // Makes the name part of the verification; without it a certificate from the right CA would
    // pass for any host.
    SSL_set1_host(ssl.get(), host);
    const int fd = connectLoopback(TestPeers::port("IMAPS_PORT"));
    if (fd < 0)
        return {-1, {}};
    SSL_set_fd(ssl.get(), fd);
    std::string greeting;
    if (SSL_connect(ssl.get()) == 1) {
        char buffer[512];
        const int n = SSL_read(ssl.get(), buffer, sizeof buffer);
        if (n > 0)
            greeting.assign(buffer, n);
    }
    // This is X509_V_OK as well when no certificate was received, so it is the greeting that
    // proves the handshake went through.
    const long result = SSL_get_verify_result(ssl.get());
    ::close(fd);
    return {result, greeting};
}

} // namespace

TEST(Peers, ImapsHandshakeVerifiesAgainstTheThrowAwayCa)
{
    const auto [verified, greeting] = imapsHandshake(TestPeers::value("CA_FILE"), "localhost");
    EXPECT_EQ(verified, X509_V_OK);
    // Searching backwards from position 0 can match only at the start; an empty greeting gives
    // npos and fails.
    EXPECT_EQ(greeting.rfind("* OK", 0), 0u) << greeting;

    const auto [wrongHost, unused] = imapsHandshake(TestPeers::value("CA_FILE"), "mail.example.org");
    EXPECT_EQ(wrongHost, X509_V_ERR_HOSTNAME_MISMATCH);
}

namespace {

struct LookupResult
{
    bool done = false;
    int status = -1;
    QStringList addresses;
};

// Sets done on failure as well as success, because the loop in lookUp ends on nothing else.
void onHost(void *arg, int status, int, hostent *host)
{
    auto *result = static_cast<LookupResult *>(arg);
    result->done = true;
    result->status = status;
    if (status == ARES_SUCCESS && host)
        for (char **a = host->h_addr_list; *a; ++a) {
            char text[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, *a, text, sizeof text);
            result->addresses.append(QString::fromLatin1(text));
        }
}

LookupResult lookUp(const char *name)
{
    ares_channel channel = nullptr;
    ares_options options{};
    // One try of 1000 ms bounds the wait: a silent server ends in a callback with an error status.
    options.timeout = 1000;
    options.tries = 1;
    // "b" restricts the look-up to DNS, so the hosts file cannot answer.
    options.lookups = const_cast<char *>("b");
    options.flags = ARES_FLAG_NOSEARCH;
    EXPECT_EQ(
        ares_init_options(&channel, &options, ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES | ARES_OPT_LOOKUPS | ARES_OPT_FLAGS),
        ARES_SUCCESS);
    const QByteArray server = "127.0.0.1:" + TestPeers::value("DNS_PORT").toLatin1();
    EXPECT_EQ(ares_set_servers_ports_csv(channel, server.constData()), ARES_SUCCESS);
    LookupResult result;
    ares_gethostbyname(channel, name, AF_INET, onHost, &result);
    while (!result.done) {
        fd_set readers, writers;
        FD_ZERO(&readers);
        FD_ZERO(&writers);
        const int count = ares_fds(channel, &readers, &writers);
        timeval wait{}, *timeout = ares_timeout(channel, nullptr, &wait);
        select(count, &readers, &writers, nullptr, timeout);
        ares_process(channel, &readers, &writers);
    }
    ares_destroy(channel);
    return result;
}

} // namespace

TEST(Peers, BlockListAnswersListedAndUnlistedNames)
{
    ASSERT_EQ(ares_library_init(ARES_LIB_INIT_ALL), ARES_SUCCESS);
    const LookupResult listed = lookUp("5.2.0.192.bl.test");
    EXPECT_EQ(listed.status, ARES_SUCCESS);
    EXPECT_EQ(listed.addresses, (QStringList{QStringLiteral("127.0.0.10"), QStringLiteral("127.0.0.2")}));
    EXPECT_EQ(lookUp("1.0.0.127.bl.test").status, ARES_ENOTFOUND);
    ares_library_cleanup();
}
