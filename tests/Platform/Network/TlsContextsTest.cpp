/*
 * Tests the OpenSSL contexts that TlsContexts shares between connections. Changes in builtCount()
 * show how often a context was built, and real handshakes show which certificates it trusts. The
 * fixture writes a CA file, and its connect() runs one complete connection against a fresh
 * FakeServer and returns the outcome as values. Tests can therefore chain several connections on
 * the same CA file and see what one leaves behind for the next.
 */
#include "NetworkTestHelpers.h"

#include "Platform/Network/TlsContexts.h"
#include "support/FakeServer.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <atomic>
#include <thread>
#include <vector>

using TestCertificates::Identity;

namespace {

class TlsContextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The folder is new for each test, so the CA file's path is too, although the certificate
        // in it is the shared one.
        m_caFile = writeFile(m_folder, QStringLiteral("ca.pem"), TestCertificates::sharedAuthority().certificatePem);
    }

    // One connection to a server showing `identity`; gives the verification
    // result, or the error's text when the handshake was refused.
    struct Outcome
    {
        bool started = false;
        long verifyResult = 1;
        QString version;
        QString error;
    };
    Outcome connect(const Identity &identity, const QString &host = QStringLiteral("localhost"),
                    bool verify = true, SslType type = SslType::All)
    {
        FakeServer server;
        server.startTls(identity).sendLine("* OK");
        server.start();
        TlsSettings settings;
        settings.caFile = m_caFile;
        settings.verifyCert = verify;
        settings.sslType = type;
        BlockSocket socket;
        socket.setRaiseExcept(true);
        socket.setTlsSettings(settings);
        socket.connect(host, server.port());
        Outcome outcome;
        // A refused handshake is an expected outcome here, so its exception becomes text in the
        // Outcome. An error from socket.connect above is not caught and fails the test.
        try {
            outcome.started = socket.startTls();
        } catch (const SocketError &error) {
            outcome.error = error.message();
        }
        // Both values describe the current session, so they have to be read before close() ends
        // it. They are also read after a refusal, where the verification code gives the reason.
        outcome.verifyResult = socket.verifyResult();
        outcome.version = socket.sslVersion();
        if (outcome.started) {
            EXPECT_EQ(socket.recvLine(5000), "* OK");
        }
        socket.close();
        return outcome;
    }

    QTemporaryDir m_folder;
    QString m_caFile;
};

} // namespace

TEST_F(TlsContextsTest, ConnectionsTrustingTheSameFilesShareOneContext)
{
    const Identity server = TestCertificates::serverFor(TestCertificates::sharedAuthority());
    // The counter runs on across tests in the same process, so only the difference is meaningful.
    const int before = TlsContexts::builtCount();
    EXPECT_TRUE(connect(server).started);
    EXPECT_TRUE(connect(server).started);
    EXPECT_EQ(TlsContexts::builtCount() - before, 1) << "the system's trust store is read once, not per connection";
}

TEST_F(TlsContextsTest, ThreadsConnectingAtOnceWaitForOneBuild)
{
    const int before = TlsContexts::builtCount();
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([this, &go] {
            // The threads spin until the flag is set, so that their acquire calls overlap as
            // closely as possible instead of following the order in which the threads were
            // created.
            while (!go.load())
                std::this_thread::yield();
            // Each acquire hands out a reference that the caller has to release.
            SSL_CTX_free(TlsContexts::acquire(m_caFile));
        });
    }
    go.store(true);
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(TlsContexts::builtCount() - before, 1);
}

TEST_F(TlsContextsTest, ARewrittenCaFileCountsFromTheNextConnection)
{
    const Identity first = TestCertificates::serverFor(TestCertificates::sharedAuthority());
    const Identity otherAuthority = TestCertificates::authority();
    const Identity second = TestCertificates::serverFor(otherAuthority);
    ASSERT_TRUE(connect(first).started);

    // Rewritten in place, at once: same path, same file, time stamps that may not have moved.
    writeFile(m_folder, QStringLiteral("ca.pem"), otherAuthority.certificatePem);
    // A context kept from the first connection would still accept this certificate. The refusal
    // shows that the new content counts even when path and time stamps look unchanged, and the
    // connection after it shows that the new authority is already in use.
    const Outcome refused = connect(first);
    EXPECT_FALSE(refused.started) << "the authority taken out of the CA file is still trusted";
    EXPECT_TRUE(refused.error.contains("certificate verify failed")) << refused.error.toStdString();
    EXPECT_NE(refused.verifyResult, 0);
    EXPECT_TRUE(connect(second).started) << "the authority put into the CA file is not trusted yet";

    // With the file gone, the context built a moment ago must not stand in for it: the connection
    // fails and says that the CA file cannot be read.
    QFile::remove(m_caFile);
    const Outcome missing = connect(second);
    EXPECT_FALSE(missing.started);
    EXPECT_TRUE(missing.error.contains("cannot read the CA file")) << missing.error.toStdString();
}

// Connections one after another on the same trust files: what one account
// chose must not hold for the next.
TEST_F(TlsContextsTest, OneConnectionsChoicesDoNotCarryOverToTheNext)
{
    TestCertificates::Request selfSigned;
    selfSigned.dnsNames = {QStringLiteral("localhost")};
    const Identity untrusted = TestCertificates::make(selfSigned);
    const Identity namedOnly =
        TestCertificates::serverFor(TestCertificates::sharedAuthority(), {QStringLiteral("localhost")}, {});
    const Identity trusted = TestCertificates::serverFor(TestCertificates::sharedAuthority());

    // The steps come in pairs and their order matters: the first makes a special choice, the
    // second returns to the default with the same certificate. If verify = false stuck to the
    // shared context, "then verified again" would start instead of being refused; if the TLS 1.2
    // limit stuck, the last step would not reach TLSv1.3. The identities are held by reference and
    // must outlive the table.
    const struct
    {
        const char *what;
        const Identity &identity;
        const char *host;
        bool verify;
        SslType type;
        bool started;
        long verifyResult;
        const char *version;
    } steps[] = {
        {"any certificate accepted", untrusted, "localhost", false, SslType::All, true, 18, "TLSv1.3"},
        {"then verified again", untrusted, "localhost", true, SslType::All, false, 18, ""},
        {"an address accepted", namedOnly, "127.0.0.1", false, SslType::All, true, 64, "TLSv1.3"},
        {"then the address checked again", namedOnly, "127.0.0.1", true, SslType::All, false, 64, ""},
        {"TLS 1.2 chosen", trusted, "localhost", true, SslType::TLSv1_2, true, 0, "TLSv1.2"},
        {"then the newest again", trusted, "localhost", true, SslType::All, true, 0, "TLSv1.3"},
    };
    for (const auto &step : steps) {
        const Outcome outcome = connect(step.identity, QString::fromLatin1(step.host), step.verify, step.type);
        EXPECT_EQ(outcome.started, step.started) << step.what << ": " << outcome.error.toStdString();
        EXPECT_EQ(outcome.verifyResult, step.verifyResult) << step.what;
        EXPECT_EQ(outcome.version, step.version) << step.what;
    }
}
