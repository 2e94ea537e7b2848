/*
 * Tests BlockSocket's TLS sessions against a FakeServer with certificates made on the spot, and
 * the texts that TlsTexts derives from them. The fixture's connectTo starts the server, applies
 * the settings and connects, but leaves startTls to the test, which can then look at the socket or
 * change settings before the handshake. Refused certificates run through one parameterised test
 * that compares error, code and text. The last tests need no server: they cover the default CA
 * file and the wording alone.
 */
#include "NetworkTestHelpers.h"

#include "Platform/AppPaths.h"
#include "Platform/Network/TlsTexts.h"
#include "support/FakeServer.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace std::chrono_literals;
using TestCertificates::Identity;

namespace {

class TlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_caFile = writeFile(m_folder, QStringLiteral("ca.pem"), TestCertificates::sharedAuthority().certificatePem);
    }

    // Starts the server, whose script begins with its TLS handshake, and connects.
    void connectTo(FakeServer &server, const QString &host, bool verify = true)
    {
        // The server must be running before the connect below asks for its port. Hooks are
        // attached before connecting so that events from the connect itself are recorded as well.
        server.start();
        TlsSettings settings;
        settings.caFile = m_caFile;
        settings.verifyCert = verify;
        m_socket.setTlsSettings(settings);
        m_hooks.attach(m_socket);
        m_socket.connect(host, server.port());
    }

    QTemporaryDir m_folder;
    QString m_caFile;
    BlockSocket m_socket;
    HookRecorder m_hooks;
};

} // namespace

TEST_F(TlsTest, VerifiedSessionCarriesTrafficAndDescribesItself)
{
    FakeServer server;
    server.startTls(TestCertificates::serverFor(TestCertificates::sharedAuthority()))
        .sendLine("* OK secret greeting")
        .expectLine("a1 LOGOUT")
        .sendLine("a1 OK bye");
    connectTo(server, QStringLiteral("localhost"));
    // A TCP connection alone does not count as a session here, although the socket is already
    // connected.
    EXPECT_EQ(TlsTexts::tlsInfo(true, &m_socket), "no connection") << "no session before the handshake";
    ASSERT_TRUE(m_socket.startTls());
    EXPECT_TRUE(m_socket.isTlsActive());
    EXPECT_EQ(m_socket.recvLine(5000), "* OK secret greeting");
    m_socket.sendBytes("a1 LOGOUT\r\n");
    EXPECT_EQ(m_socket.recvLine(5000), "a1 OK bye");

    EXPECT_EQ(m_socket.verifyResult(), 0);
    EXPECT_EQ(m_socket.verifyResultText(), "ok");
    EXPECT_EQ(m_socket.sslVersion(), "TLSv1.3");
    EXPECT_EQ(m_socket.peerName(), "localhost");
    const QString info = TlsTexts::tlsInfo(true, &m_socket);
    // Cipher name and bit lengths depend on what the two ends negotiate, so they are taken from
    // the socket. The test fixes the layout around them, the version and the peer name.
    EXPECT_EQ(info, QStringLiteral("TLS Version: TLSv1.3\r\n\r\nCipher: %1\r\nUsed Bit Length: %2 bit\r\n"
                                   "Algorithm Bit Length: %3 bit\r\nPeer Name: localhost\r\n\r\n"
                                   "Validation Result: Verified")
                        .arg(m_socket.cipherName())
                        .arg(m_socket.cipherBits())
                        .arg(m_socket.cipherAlgBits()));
    EXPECT_GT(m_socket.cipherBits(), 0);
    // The hook reports bytes as they arrive, line ends included, whereas recvLine returns the
    // lines without them.
    EXPECT_EQ(m_hooks.received, "* OK secret greeting\r\na1 OK bye\r\n") << "the hook sees plain text";
    EXPECT_EQ(m_hooks.sent, "a1 LOGOUT\r\n");
    // Waiting first lets the script run to its end, so that the list of failures is complete when
    // it is compared.
    EXPECT_TRUE(server.waitFinished(5s));
    EXPECT_EQ(server.failures(), QStringList());

    m_socket.close();
    EXPECT_FALSE(m_socket.isTlsActive());
    EXPECT_EQ(m_socket.verifyResult(), 1) << "no session after close";
}

struct RefusedCertificate
{
    const char *name;
    // A function rather than a finished certificate, so that keys and certificates are made when
    // the case runs and not while the parameter list is being set up.
    Identity (*make)();
    const char *host;
    long code;
    const char *text;
};

// Deriving from TestWithParam as well would bring in a second ::testing::Test base, so only the
// parameter interface is added to the existing fixture.
class TlsRefusal : public TlsTest, public ::testing::WithParamInterface<RefusedCertificate>
{};

TEST_P(TlsRefusal, IsRefusedWithTheVerificationCodeAndText)
{
    const RefusedCertificate &refusal = GetParam();
    FakeServer server;
    server.startTls(refusal.make());
    connectTo(server, QString::fromLatin1(refusal.host));
    const SocketError error = expectSocketError([&] { m_socket.startTls(); });
    // EPROTO stands for a failed handshake in general. The actual cause is found in
    // verifyResult(), which stays readable after the refusal, and in the text built from it.
    EXPECT_EQ(error.code(), EPROTO);
    EXPECT_TRUE(error.message().contains("certificate verify failed")) << error.what();
    EXPECT_FALSE(m_socket.isTlsActive());
    EXPECT_EQ(m_socket.verifyResult(), refusal.code);
    EXPECT_EQ(TlsTexts::certificateText(m_socket), QString::fromLatin1(refusal.text));
    // The failure is reported twice, as the exception and as an Error event with the same reason.
    EXPECT_TRUE(m_hooks.valueOf(SocketReason::Error).contains("certificate verify failed"));
}

// Each certificate has a single flaw, so that the code is unambiguous. The host name and address
// cases are signed by the trusted authority and fail only on the name, with 62 and 64. Codes 18,
// 62 and 10 have wording of their own, while 64 falls back to "Failed" with OpenSSL's explanation
// after the code.
INSTANTIATE_TEST_SUITE_P(
    Certificates, TlsRefusal,
    ::testing::Values(RefusedCertificate{"SelfSigned",
                                         [] {
                                             // With no issuer set, the certificate signs itself,
                                             // which gives code 18.
                                             TestCertificates::Request request;
                                             request.dnsNames = {QStringLiteral("localhost")};
                                             return TestCertificates::make(request);
                                         },
                                         "localhost", 18, "SSL Certificate Verification Error: Self Signed (Code 18)"},
                      RefusedCertificate{"WrongHostName",
                                         [] {
                                             return TestCertificates::serverFor(TestCertificates::sharedAuthority(),
                                                                                {QStringLiteral("mail.example")}, {});
                                         },
                                         "localhost", 62,
                                         "SSL Certificate Verification Error: Hostname Mismatch (Code 62)"},
                      RefusedCertificate{"WrongAddress",
                                         [] {
                                             return TestCertificates::serverFor(TestCertificates::sharedAuthority(),
                                                                                {QStringLiteral("localhost")}, {});
                                         },
                                         "127.0.0.1", 64,
                                         "SSL Certificate Verification Error: Failed (Code 64: IP address mismatch)"},
                      RefusedCertificate{"Expired",
                                         [] {
                                             TestCertificates::Request request;
                                             request.dnsNames = {QStringLiteral("localhost")};
                                             // Signed by the trusted authority for the right host,
                                             // so only the dates can fail: valid from 30 days ago
                                             // until yesterday.
                                             request.issuer = &TestCertificates::sharedAuthority();
                                             request.notBeforeDays = -30;
                                             request.notAfterDays = -1;
                                             return TestCertificates::make(request);
                                         },
                                         "localhost", 10, "SSL Certificate Verification Error: Expired (Code 10)"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TlsTest, AddressIsCheckedAgainstTheCertificatesAddresses)
{
    FakeServer server;
    // serverFor is called without name lists here, and its default certificate also covers
    // 127.0.0.1. The WrongAddress case passes an empty address list and is refused for the same
    // host.
    server.startTls(TestCertificates::serverFor(TestCertificates::sharedAuthority())).sendLine("+OK");
    connectTo(server, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(m_socket.startTls());
    EXPECT_EQ(m_socket.verifyResult(), 0);
    EXPECT_EQ(m_socket.recvLine(5000), "+OK");
}

TEST_F(TlsTest, AcceptingAnyCertificateStillRecordsTheVerificationResult)
{
    TestCertificates::Request request;
    request.dnsNames = {QStringLiteral("localhost")};
    FakeServer server;
    server.startTls(TestCertificates::make(request)).sendLine("+OK self-signed");
    // The last argument turns verification off, so the handshake succeeds with the certificate
    // that the SelfSigned case sees refused. Code 18 is still recorded, and tlsInfo shows it to
    // the user in place of "Verified".
    connectTo(server, QStringLiteral("localhost"), false);
    ASSERT_TRUE(m_socket.startTls());
    EXPECT_EQ(m_socket.recvLine(5000), "+OK self-signed");
    EXPECT_EQ(m_socket.verifyResult(), 18);
    EXPECT_TRUE(TlsTexts::tlsInfo(true, &m_socket)
                    .endsWith("\r\n\r\nSSL Certificate Verification Error: Self Signed (Code 18)"));
}

TEST_F(TlsTest, UpgradeDropsWhatArrivedBeforeTheHandshake)
{
    FakeServer server;
    // The reply and an extra line leave in one plain-text send, so the extra line may already sit
    // in the socket's buffer when startTls begins. It must be thrown away there: otherwise the
    // first recvLine after the handshake would return it as if it had come through TLS, instead of
    // "* OK protected".
    server.expectLine("a1 STARTTLS")
        .send("a1 OK Begin TLS\r\n* OK injected before TLS\r\n")
        .startTls(TestCertificates::serverFor(TestCertificates::sharedAuthority()))
        .sendLine("* OK protected");
    server.start();
    TlsSettings settings;
    settings.caFile = m_caFile;
    m_socket.setTlsSettings(settings);
    m_socket.connect(QStringLiteral("localhost"), server.port());
    m_socket.sendBytes("a1 STARTTLS\r\n");
    EXPECT_EQ(m_socket.recvLine(5000), "a1 OK Begin TLS");
    ASSERT_TRUE(m_socket.startTls());
    EXPECT_EQ(m_socket.recvLine(5000), "* OK protected");
    // A second startTls on a running session is an error of its own, EISCONN, and not another
    // handshake.
    EXPECT_EQ(expectSocketError([&] { m_socket.startTls(); }).code(), EISCONN);
}

TEST_F(TlsTest, UnreadableCaFileIsAnError)
{
    FakeServer server;
    server.startTls(TestCertificates::serverFor(TestCertificates::sharedAuthority()));
    connectTo(server, QStringLiteral("localhost"));
    // The path is changed after connecting and before the handshake, which shows that the CA file
    // matters at startTls and not at connect.
    TlsSettings settings = m_socket.tlsSettings();
    settings.caFile = m_folder.filePath(QStringLiteral("missing.pem"));
    m_socket.setTlsSettings(settings);
    const SocketError error = expectSocketError([&] { m_socket.startTls(); });
    EXPECT_EQ(error.code(), EPROTO);
    EXPECT_TRUE(error.errorMessage().contains("missing.pem")) << error.what();
}

TEST_F(TlsTest, TheCaFileAddsToTheSystemTrustStore)
{
    // OpenSSL reads the system's trust store from these when they are set.
    TestCertificates::Request publicRequest;
    publicRequest.commonName = QStringLiteral("Public Test CA");
    publicRequest.isCa = true;
    // This authority is written only to system.pem and not to m_caFile, so a certificate signed by
    // it can be verified only through the system store.
    const Identity publicAuthority = TestCertificates::make(publicRequest);
    qputenv("SSL_CERT_FILE",
            writeFile(m_folder, QStringLiteral("system.pem"), publicAuthority.certificatePem).toLocal8Bit());
    // Pointing the directory at a folder that does not exist keeps the machine's own certificates
    // out of the test.
    qputenv("SSL_CERT_DIR", m_folder.filePath(QStringLiteral("no-such-folder")).toLocal8Bit());

    const struct
    {
        const char *issuer;
        const Identity &authority;
    } cases[] = {{"private, in the CA file", TestCertificates::sharedAuthority()},
                 {"public, in the system store", publicAuthority}};
    for (const auto &c : cases) {
        FakeServer server;
        server.startTls(TestCertificates::serverFor(c.authority)).sendLine("* OK verified");
        server.start();
        TlsSettings settings;
        settings.caFile = m_caFile;
        BlockSocket socket;
        socket.setTlsSettings(settings);
        socket.connect(QStringLiteral("localhost"), server.port());
        bool started = false;
        // The exception is caught by the macro, so one failing case does not stop the other, and
        // the environment variables are still cleared at the end.
        EXPECT_NO_THROW(started = socket.startTls()) << c.issuer;
        EXPECT_TRUE(started) << c.issuer;
        if (started) {
            EXPECT_EQ(socket.recvLine(5000), "* OK verified") << c.issuer;
        }
    }
    // These variables apply to the whole process, so they must not stay set for the tests that run
    // later.
    qunsetenv("SSL_CERT_FILE");
    qunsetenv("SSL_CERT_DIR");
}

TEST(TlsSettings, CaBundleIsCacertPemBesideTheExecutableWhenPresent)
{
    QTemporaryDir folder;
    AppPaths::setExecutableFolderForTesting(folder.path());
    EXPECT_EQ(TlsSettings::defaultCaFile(), "");
    // The content is no certificate at all: defaultCaFile() goes by the file's presence. Asking
    // before and after writing also shows that the folder is checked on each call and the first
    // answer is not kept.
    const QString bundle = writeFile(folder, QStringLiteral("cacert.pem"), "x");
    EXPECT_EQ(TlsSettings::defaultCaFile(), bundle);
    AppPaths::setExecutableFolderForTesting(QString());
}

TEST(TlsTexts, CertificateTextNamesTheCommonFailures)
{
    // Given only a number, the text has no OpenSSL explanation after the code, unlike the version
    // that takes a socket. Codes 18 and 19 share the words "Self Signed", and codes without
    // wording of their own, such as 20 and 1, become "Failed".
    const QList<QPair<long, QString>> cases = {
        {0, "Validation Result: Verified"},
        {10, "SSL Certificate Verification Error: Expired (Code 10)"},
        {18, "SSL Certificate Verification Error: Self Signed (Code 18)"},
        {19, "SSL Certificate Verification Error: Self Signed (Code 19)"},
        {62, "SSL Certificate Verification Error: Hostname Mismatch (Code 62)"},
        {20, "SSL Certificate Verification Error: Failed (Code 20)"},
        {1, "SSL Certificate Verification Error: Failed (Code 1)"},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(TlsTexts::certificateText(code), text) << code;
    const auto german = [](const char *text) { return QStringLiteral("de:") + QString::fromLatin1(text); };
    EXPECT_EQ(TlsTexts::certificateText(18, german), "de:SSL Certificate Verification Error: de:Self Signed (Code 18)");
}

TEST(TlsTexts, InfoWithoutSessionOrWithoutTls)
{
    BlockSocket socket;
    // A null socket is allowed and reads the same as one that has not connected. With the first
    // argument false the answer is "unencrypted!", whatever state this socket is in.
    EXPECT_EQ(TlsTexts::tlsInfo(true, nullptr), "no connection");
    EXPECT_EQ(TlsTexts::tlsInfo(false, &socket), "unencrypted!");
    EXPECT_EQ(TlsTexts::tlsInfo(true, &socket), "no connection");
}
