/*
 * Runs BlockSocket's TLS support against a real Dovecot server whose ports, CA file and password
 * are looked up through TestPeers. The implicit TLS cases connect, shake hands and only then read
 * the greeting, while the STARTTLS case talks plain text first and upgrades the same connection.
 * The certificate tests change only the trust settings and look at how the handshake ends.
 * Settings go into the socket before startTls, and the verification result is read back while the
 * session is still open.
 */
#include "NetworkTestHelpers.h"

#include "Platform/AppPaths.h"
#include "Platform/Network/TlsTexts.h"
#include "support/TestPeers.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TlsSettings trustingTheTestCa(SslType type = SslType::All)
{
    TlsSettings settings;
    settings.sslType = type;
    settings.caFile = TestPeers::value("CA_FILE");
    return settings;
}

} // namespace

struct ImplicitTlsCase
{
    const char *name;
    // The key handed to TestPeers::port, not a port number, so the server's real port is looked up
    // when the test runs.
    const char *portVariable;
    SslType sslType;
    const char *version;
    const char *greeting;
};

class DovecotImplicitTls : public ::testing::TestWithParam<ImplicitTlsCase>
{};

TEST_P(DovecotImplicitTls, ConnectsVerifiedWithTheChosenVersion)
{
    const ImplicitTlsCase &test = GetParam();
    BlockSocket socket;
    socket.setTlsSettings(trustingTheTestCa(test.sslType));
    ASSERT_TRUE(socket.connect(QStringLiteral("localhost"), TestPeers::port(test.portVariable)));
    // On these ports the server speaks only after the handshake, so startTls has to come before
    // the first recvLine. Reading first would wait for a greeting that is not sent in plain text.
    ASSERT_TRUE(socket.startTls());
    EXPECT_TRUE(socket.recvLine(5000).startsWith(test.greeting));
    EXPECT_EQ(socket.sslVersion(), test.version);
    EXPECT_EQ(socket.verifyResult(), 0);
    EXPECT_EQ(socket.peerName(), "localhost");
    EXPECT_FALSE(socket.cipherName().isEmpty());
    const QString info = TlsTexts::tlsInfo(true, &socket);
    EXPECT_TRUE(info.startsWith(QStringLiteral("TLS Version: %1\r\n\r\nCipher: ").arg(test.version)))
        << info.toStdString();
    EXPECT_TRUE(info.endsWith("\r\nPeer Name: localhost\r\n\r\nValidation Result: Verified")) << info.toStdString();
    socket.close();
}

// Three cases pin one protocol version. The negotiated case leaves the choice open and expects
// TLSv1.3, so it also needs both ends to support that version.
INSTANTIATE_TEST_SUITE_P(
    Versions, DovecotImplicitTls,
    ::testing::Values(ImplicitTlsCase{"ImapsTls12", "IMAPS_PORT", SslType::TLSv1_2, "TLSv1.2", "* OK"},
                      ImplicitTlsCase{"ImapsTls13", "IMAPS_PORT", SslType::TLSv1_3, "TLSv1.3", "* OK"},
                      ImplicitTlsCase{"Pop3sTls12", "POP3S_PORT", SslType::TLSv1_2, "TLSv1.2", "+OK"},
                      ImplicitTlsCase{"Pop3sNegotiated", "POP3S_PORT", SslType::All, "TLSv1.3", "+OK"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DovecotStartTls, UpgradesAnImapConnectionAndLogsIn)
{
    BlockSocket socket;
    socket.setTlsSettings(trustingTheTestCa(SslType::TLSv1_2));
    HookRecorder hooks;
    hooks.attach(socket);
    ASSERT_TRUE(socket.connect(QStringLiteral("127.0.0.1"), TestPeers::port("IMAP_PORT")));
    EXPECT_TRUE(socket.recvLine(5000).contains("STARTTLS"));
    socket.sendBytes("S1 STARTTLS\r\n");
    EXPECT_TRUE(socket.recvLine(5000).startsWith("S1 OK"));
    ASSERT_TRUE(socket.startTls());
    EXPECT_EQ(socket.sslVersion(), "TLSv1.2");
    EXPECT_EQ(socket.verifyResult(), 0) << "127.0.0.1 is among the certificate's addresses";
    socket.sendBytes("S2 LOGIN alice " + TestPeers::value("ALICE_PASS").toUtf8() + "\r\n");
    QByteArray line;
    // IMAP may send untagged lines, which begin with "* ", before the tagged reply. The loop drops
    // them, so line ends up holding the "S2" reply or whatever else broke the pattern, which the
    // check below then prints.
    do
        line = socket.recvLine(5000);
    while (line.startsWith("* "));
    EXPECT_TRUE(line.startsWith("S2 OK")) << line.constData();
    socket.sendBytes("S3 LOGOUT\r\n");
    do
        line = socket.recvLine(5000);
    while (line.startsWith("* "));
    EXPECT_TRUE(line.startsWith("S3 OK"));
    socket.close();
    EXPECT_TRUE(hooks.sent.contains("S2 LOGIN alice ")) << "the traffic hook sees the protected commands";
}

TEST(DovecotCertificate, IsRefusedWithoutTheTestCaAndAcceptedWhenTheUserSaysSo)
{
    BlockSocket socket;
    TlsSettings settings; // the system's trust store, which lacks the test CA
    socket.setTlsSettings(settings);
    socket.connect(QStringLiteral("localhost"), TestPeers::port("IMAPS_PORT"));
    // Without the test CA the chain cannot be completed, so the handshake is refused. The socket
    // still keeps the result, code 20, and certificateText reads it from there after the failure.
    const SocketError error = expectSocketError([&] { socket.startTls(); });
    EXPECT_TRUE(error.message().contains("certificate verify failed")) << error.what();
    EXPECT_EQ(socket.verifyResult(), 20);
    EXPECT_EQ(TlsTexts::certificateText(socket),
              "SSL Certificate Verification Error: Failed (Code 20: unable to get local issuer certificate)");
    socket.close();

    settings.verifyCert = false;
    socket.setTlsSettings(settings);
    socket.connect(QStringLiteral("localhost"), TestPeers::port("IMAPS_PORT"));
    ASSERT_TRUE(socket.startTls());
    EXPECT_TRUE(socket.recvLine(5000).startsWith("* OK"));
    // Turning verifyCert off lets the handshake go on but does not alter what is recorded: the
    // result is 20, just as in the refused attempt.
    EXPECT_EQ(socket.verifyResult(), 20);
}

TEST(DovecotCertificate, CacertPemBesideTheExecutableIsTrusted)
{
    QTemporaryDir folder;
    QFile ca(TestPeers::value("CA_FILE"));
    ASSERT_TRUE(ca.open(QIODevice::ReadOnly));
    writeFile(folder, QStringLiteral("cacert.pem"), ca.readAll());
    // The folder override has to be in place while defaultCaFile() looks for cacert.pem. It can be
    // reset straight afterwards because settings.caFile already holds the path.
    AppPaths::setExecutableFolderForTesting(folder.path());
    TlsSettings settings;
    settings.caFile = TlsSettings::defaultCaFile();
    AppPaths::setExecutableFolderForTesting(QString());

    BlockSocket socket;
    socket.setTlsSettings(settings);
    socket.connect(QStringLiteral("localhost"), TestPeers::port("POP3S_PORT"));
    ASSERT_TRUE(socket.startTls());
    EXPECT_EQ(socket.verifyResult(), 0);
}
