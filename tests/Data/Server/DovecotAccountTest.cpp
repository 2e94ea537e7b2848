#include "CheckCycleFixture.h"
#include "MiniImapAccount.h"

#include "Platform/AppPaths.h"
#include "support/TestPeers.h"

#include <QFile>
#include <QTemporaryDir>

// The socket account layer against the real IMAP peer: what the account shows
// and logs of its connections. (The socket's own TLS behaviour is tested in
// tests/Platform/Network.)
class DovecotAccount : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        AppPaths::setExecutableFolderForTesting(folder.path());
        account = std::make_unique<MiniImapAccount>(events.serverHandler(), events.mailHandler());
        account->setLogin(QStringLiteral("localhost"), QStringLiteral("carol"), TestPeers::value("CAROL_PASS"));
        account->setPort(TestPeers::port("IMAPS_PORT"));
    }
    void TearDown() override
    {
        account.reset();
        AppPaths::setExecutableFolderForTesting(QString());
    }

    // The test CA as cacert.pem beside the "executable".
    void trustTheTestCa()
    {
        QFile source(TestPeers::value("CA_FILE"));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QFile target(folder.filePath(QStringLiteral("cacert.pem")));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write(source.readAll());
    }

    void check() { runCheck(*account, events); }
    QStringList queryLog() { return queryLogOf(*account); }

    GlobalSettings settings{false};
    FakeMailCache cache;
    AccountEvents events;
    QTemporaryDir folder;
    std::unique_ptr<MiniImapAccount> account;
};

TEST_F(DovecotAccount, PinnedVersionsAreDescribedAndTheEscapedPasswordNeverLogged)
{
    trustTheTestCa();
    for (const auto &[tls12, tls13, version] :
         {std::tuple{true, false, "TLSv1.2"}, std::tuple{false, true, "TLSv1.3"}}) {
        account->setSecurity(true, false, tls12, tls13, false);
        check();
        EXPECT_EQ(account->getErrorState(), 0) << account->getStatusText().toStdString();
        const QString info = account->getTlsInfo();
        EXPECT_TRUE(info.startsWith(QStringLiteral("TLS Version: %1\r\n\r\nCipher: ").arg(version)))
            << info.toStdString();
        EXPECT_TRUE(info.endsWith("\r\nPeer Name: localhost\r\n\r\nValidation Result: Verified")) << info.toStdString();

        const QStringList logins = queryLog().filter(QStringLiteral(" LOGIN "));
        ASSERT_EQ(logins.size(), 1);
        // The password we"ird\ pa ss travels as we\"ird\\ pa ss: 15 characters.
        EXPECT_TRUE(logins.first().endsWith(R"( LOGIN "carol" "***************"  )")) << logins.first().toStdString();
        EXPECT_TRUE(queryLog().filter(QStringLiteral("ird")).isEmpty());
    }
}

TEST_F(DovecotAccount, CertificateOfAnUnknownAuthorityIsTheStatus)
{
    // No cacert.pem: the system's trust store, which lacks the test CA.
    account->setSecurity(true, false, false, false, false);
    check();
    // The verification's own words, and where a trusted server's certificate can be accepted.
    EXPECT_EQ(account->getStatusText(),
              "SSL Certificate Verification Error: Failed (Code 20: unable to get local issuer certificate) If you "
              "trust this server, switch on 'Always accept SSL certificate' in the account's settings.");
    EXPECT_EQ(account->getErrorState(), -1);
    const QStringList errors = queryLog().filter(QStringLiteral("# error: "));
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.first().contains("certificate verify failed")) << errors.first().toStdString();
    EXPECT_TRUE(errors.first().endsWith(
        " [SSL Certificate Verification Error: Failed (Code 20: unable to get local issuer certificate)]"))
        << errors.first().toStdString();

    account->setSecurity(true, false, false, false, true); // the user accepts any certificate
    check();
    EXPECT_EQ(account->getErrorState(), 0) << account->getStatusText().toStdString();
    EXPECT_TRUE(account->getTlsInfo().endsWith(
        "SSL Certificate Verification Error: Failed (Code 20: unable to get local issuer certificate)"));
}
