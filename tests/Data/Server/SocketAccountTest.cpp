#include "CheckCycleFixture.h"
#include "MiniImapAccount.h"

#include "Platform/AppPaths.h"
#include "support/FakeServer.h"
#include "support/TestCertificates.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// The account layer's tests over a real socket, against a scripted server.
class SocketAccountTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Shortens a counted second to 10 ms so that waits pass quickly. The setting is static and
        // outlives the test, which is why TearDown() puts 1000 ms back.
        ConnectingServerCounter::setSecondLength(std::chrono::milliseconds(10));
        account = std::make_unique<MiniImapAccount>(events.serverHandler(), events.mailHandler());
        account->setIntervals(5, 3);
        // The quote in the password makes the login depend on correct escaping.
        account->setLogin(QStringLiteral("127.0.0.1"), QStringLiteral("alice"), QStringLiteral("p\"w"));
    }
    void TearDown() override
    {
        // The account goes first, while the events object behind its handlers still exists.
        account.reset();
        AppPaths::setExecutableFolderForTesting(QString());
        ConnectingServerCounter::setSecondLength(std::chrono::milliseconds(1000));
    }

    void start(FakeServer &server)
    {
        // The script has to be complete by now, since the server begins to play it here.
        server.start();
        account->setPort(server.port());
    }

    void check() { runCheck(*account, events); }
    QStringList queryLog() { return queryLogOf(*account); }

    // A cacert.pem beside the "executable" that trusts the test CA.
    void trustTestAuthority()
    {
        // A failed ASSERT leaves only this helper, not the test that called it; the test then goes
        // on without the trusted authority.
        ASSERT_TRUE(folder.isValid());
        QFile ca(folder.filePath(QStringLiteral("cacert.pem")));
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(TestCertificates::sharedAuthority().certificatePem);
        // Closing writes out the buffered data, so the certificate is complete on disk before the
        // account can look for it.
        ca.close();
        AppPaths::setExecutableFolderForTesting(folder.path());
    }

    GlobalSettings settings{false};
    FakeMailCache cache;
    AccountEvents events;
    QTemporaryDir folder;
    std::unique_ptr<MiniImapAccount> account;
};

} // namespace

// A full session on an empty mailbox: login, select, logout. The password p"w travels as p\"w, and
// the log shows four asterisks, one for each character of that escaped form.
TEST_F(SocketAccountTest, CheckOverTheSocketLogsItsTrafficWithThePasswordMasked)
{
    FakeServer server;
    server.sendLine("* OK ready")
        .expectLine(R"(S1 LOGIN "alice" "p\"w")")
        .sendLine("S1 OK logged in")
        .expectLine("S2 SELECT INBOX")
        .sendLine("* 0 EXISTS")
        .sendLine("S2 OK selected")
        .expectLine("S3 LOGOUT")
        .sendLine("* BYE")
        .sendLine("S3 OK bye");
    start(server);
    check();
    // Waits for the end of the script first; otherwise a mismatch in the last lines could be
    // missed when the failures are read.
    EXPECT_TRUE(server.waitFinished(5s));
    EXPECT_EQ(server.failures(), QStringList());

    // Received data is logged as it arrives, in pieces the network chooses:
    // consecutive "< " lines are joined here.
    QStringList log;
    // Joining drops the second line's two-character prefix: "< * 0 EXISTS  " and "< S2 OK selected
    // " become one entry. The two spaces stand where the line's CR and LF were. Sent lines are
    // left apart, so their order among the replies is still tested.
    for (const QString &line : queryLog()) {
        if (line.startsWith("< ") && !log.isEmpty() && log.last().startsWith("< "))
            log.last() += line.mid(2);
        else
            log.append(line);
    }
    const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(server.port());
    EXPECT_EQ(
        log, QStringList({"$ wait for connection slot", "$ start connecting",
                          "# socket close", // the login's own close: only logged
                          "# resolving begin: " + endpoint, "# resolving end: " + endpoint, "# socket create: IPv4",
                          "# connect: " + endpoint, "< * OK ready  ", R"(> S1 LOGIN "alice" "****"  )",
                          "< S1 OK logged in  ", "$ finished connecting", "> S2 SELECT INBOX  ",
                          "< * 0 EXISTS  S2 OK selected  ", "> S3 LOGOUT  ", "< * BYE  S3 OK bye  ", "# socket close"}))
        << log.join('\n').toStdString();
    // The mail count appears twice: once when it is fetched, and again as the final status after
    // disconnecting.
    EXPECT_EQ(events.statuses(), QStringList({"Connecting to server...", "Connected", "Fetching status", "0 mails",
                                              "Disconnecting", "0 mails"}));
    EXPECT_EQ(events.finished(), 1) << "the closing connection and the cycle end the check once";
    EXPECT_FALSE(account->isConnected());
    EXPECT_EQ(account->getErrorState(), 0);
    EXPECT_EQ(account->getTlsInfo(), "unencrypted!");
}

// The login line is read without being compared, as only the reply matters here. The script then
// expects a LOGOUT: a refused login must still end the session properly.
TEST_F(SocketAccountTest, RefusedLoginShowsTheServersReply)
{
    FakeServer server;
    server.sendLine("* OK ready")
        .readLine()
        .sendLine("S1 NO [AUTHENTICATIONFAILED] Authentication failed.")
        .expectLine("S2 LOGOUT")
        .sendLine("S2 OK");
    start(server);
    // Replaces the password from SetUp() for this run. After the refusal hasPassword() has to be
    // false, although the login was set with a password as well.
    account->setSessionPassword(QStringLiteral("typed"));
    check();
    EXPECT_EQ(account->getStatusText(),
              "Cannot login! Wrong credentials? Server response: S1 NO [AUTHENTICATIONFAILED] Authentication failed.");
    EXPECT_FALSE(account->hasPassword()) << "a password for this run only is asked again";
    // The log line holds the message and the exception type; the server's reply is added only to
    // the status.
    EXPECT_TRUE(queryLog().contains("! Cannot login! Wrong credentials? [ServerException]"));
}

TEST_F(SocketAccountTest, ForcedAbortWakesABlockedReadWithinASecond)
{
    FakeServer server;
    // The server answers the login, reads the SELECT and then stays silent, so the worker is left
    // in a read that would not end by itself.
    server.sendLine("* OK ready").readLine().sendLine("S1 OK").readLine().stall();
    start(server);
    // Started directly instead of through check(), because the test has to act while the check is
    // still running.
    account->startQuery(GlobalSettings::currentCheckOptions());
    ASSERT_TRUE(eventually([&] { return account->getStatusText() == "Fetching status"; }));
    // The SELECT is sent: the worker waits for the reply.
    ASSERT_TRUE(eventually([&] { return !queryLog().filter(QRegularExpression("^> S2 SELECT")).isEmpty(); }));

    QElapsedTimer timer;
    timer.start();
    // The checks below follow without any waiting, so this call may return only once the worker
    // has closed the connection and the check has ended.
    account->abortQuery(true);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(account->getStatusText(), "Connection Forcefully Aborted");
    EXPECT_FALSE(account->isConnected()) << "the worker closed the connection";
    EXPECT_EQ(events.finished(), 1);
    EXPECT_TRUE(queryLog().contains("# socket close"));
}

TEST_F(SocketAccountTest, ConnectionFailureIsTheStatusWithTheSystemsText)
{
    // The inner block destroys the server before the check, which leaves a port number where
    // nobody listens. The connection is then refused, which is error 111 on Linux.
    quint16 port = 0;
    {
        FakeServer gone; // a port that was just free, and is closed again
        port = gone.port();
    }
    account->setPort(port);
    check();
    EXPECT_TRUE(account->getStatusText().startsWith("Socket error 111: ")) << account->getStatusText().toStdString();
    // Exactly one line: the failure must not be logged again on its way up to the status.
    EXPECT_EQ(queryLog().filter(QRegularExpression("^# error: Socket error 111: ")).size(), 1);
    EXPECT_EQ(account->getErrorState(), -1);
}

// The verification codes and their words are the socket layer's (tested there);
// the account shows the result as its status and in the log's error line.
TEST_F(SocketAccountTest, RefusedCertificateIsTheStatusAndTheLogsErrorLine)
{
    // The certificate carries the right host name, so the missing trust is the only reason for the
    // refusal. The test authority is deliberately not installed in this test.
    TestCertificates::Request selfSigned;
    selfSigned.dnsNames = {QStringLiteral("localhost")};
    FakeServer server;
    server.startTls(TestCertificates::make(selfSigned));
    start(server);
    account->setLogin(QStringLiteral("localhost"), QStringLiteral("alice"), QStringLiteral("pw"));
    account->setSecurity(true, false, false, false, false);
    // TLS is switched on but nothing has connected yet, which reads differently from an
    // unencrypted account.
    EXPECT_EQ(account->getTlsInfo(), "no connection");
    check();

    const QString text = QStringLiteral("SSL Certificate Verification Error: Self Signed (Code 18)");
    // The status also says where a trusted server's certificate is accepted.
    EXPECT_EQ(account->getStatusText(),
              text
                  + QStringLiteral(" If you trust this server, switch on 'Always accept SSL certificate' in the "
                                   "account's settings."));
    const QStringList errors = queryLog().filter(QStringLiteral("# error: "));
    ASSERT_FALSE(errors.isEmpty()); // the handshake's; the logout on the broken session may add one
    EXPECT_TRUE(errors.first().contains("certificate verify failed")) << errors.first().toStdString();
    EXPECT_TRUE(errors.first().endsWith(QStringLiteral(" [%1]").arg(text))) << errors.first().toStdString();
    EXPECT_TRUE(account->getTlsInfo().endsWith(text)) << account->getTlsInfo().toStdString();
}

TEST_F(SocketAccountTest, VerifiedTlsIsDescribedAfterTheLogin)
{
    // Has to come before the check, since the handshake verifies the server's certificate against
    // this authority.
    trustTestAuthority();
    FakeServer server;
    server.startTls(TestCertificates::serverFor(TestCertificates::sharedAuthority()))
        .sendLine("* OK ready")
        .readLine()
        .sendLine("S1 OK")
        .readLine()
        .sendLine("* 0 EXISTS")
        .sendLine("S2 OK")
        .readLine()
        .sendLine("S3 OK");
    start(server);
    account->setLogin(QStringLiteral("localhost"), QStringLiteral("alice"), QStringLiteral("pw"));
    // The third argument asks for TLS 1.2, which the description below must confirm.
    account->setSecurity(true, false, true, false, false);
    check();
    // Read after the logout: the description of the session has to survive the closed connection.
    // The cipher's name is left out of the comparison because it depends on what both sides
    // negotiate.
    const QString info = account->getTlsInfo();
    EXPECT_TRUE(info.startsWith("TLS Version: TLSv1.2\r\n\r\nCipher: ")) << info.toStdString();
    EXPECT_TRUE(info.endsWith("\r\nPeer Name: localhost\r\n\r\nValidation Result: Verified")) << info.toStdString();
    EXPECT_EQ(account->getErrorState(), 0);
}
