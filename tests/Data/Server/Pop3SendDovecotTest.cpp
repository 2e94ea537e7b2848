// The POP3 client against the Dovecot test peer.
#include "ClientSetup.h"
#include "PeerMailbox.h"

#include "Accounts/Pop3Send.h"

#include <gtest/gtest.h>

namespace {

// The tests that use this account only log in, count and log out, so they can share it. A test
// that deletes mail needs a PeerMailbox of its own.
void pointAtAlice(TPOP3Send &client, const char *portVariable = "POP3_PORT")
{
    pointAtDovecot(client, portVariable, QStringLiteral("alice"), TestPeers::value("ALICE_PASS"));
}

} // namespace

// Each parameter is one way to connect. Its version is the protocol name the socket must report,
// and an empty one stands for a connection without TLS.
class Pop3Modes : public ::testing::TestWithParam<ConnectionMode>
{};

TEST_P(Pop3Modes, LogsInOverTheChosenConnection)
{
    const ConnectionMode &mode = GetParam();
    TPOP3Send client;
    pointAtAlice(client, mode.portVariable);
    client.setFullSsl(mode.implicitTls);
    client.setAutoTls(mode.startTls);
    useMode(client, mode);
    ASSERT_TRUE(client.login()) << client.resultString().toStdString();
    EXPECT_EQ(client.sock().sslVersion(), mode.version);
    // The first character decides: "TLSv1.2" asks for active TLS, the empty version of the Plain
    // case asks for none.
    EXPECT_EQ(client.sock().isTlsActive(), *mode.version != '\0');
    if (mode.startTls) {
        // findCap gives an empty string for a capability that is not in the list. Before the
        // upgrade STLS had to be listed, so an old list would show here.
        EXPECT_EQ(client.findCap(QStringLiteral("STLS")), "")
            << "the list after STLS describes the protected connection";
    }
    // A command after the login shows that replies still match commands on the connection as it
    // now is.
    EXPECT_TRUE(client.stat());
    EXPECT_TRUE(client.logout());
    EXPECT_FALSE(client.sock().isConnected());
}

// The last case sets both flags on the implicit TLS port. The login must still succeed there, over
// a connection that is encrypted from its first byte.
INSTANTIATE_TEST_SUITE_P(
    Dovecot, Pop3Modes,
    ::testing::Values(ConnectionMode{"Plain", "POP3_PORT", false, false, SslType::All, ""},
                      ConnectionMode{"StlsTls12", "POP3_PORT", false, true, SslType::TLSv1_2, "TLSv1.2"},
                      ConnectionMode{"StlsTls13", "POP3_PORT", false, true, SslType::TLSv1_3, "TLSv1.3"},
                      ConnectionMode{"ImplicitTls12", "POP3S_PORT", true, false, SslType::TLSv1_2, "TLSv1.2"},
                      ConnectionMode{"ImplicitTls13", "POP3S_PORT", true, false, SslType::TLSv1_3, "TLSv1.3"},
                      ConnectionMode{"ImplicitAndStartTls", "POP3S_PORT", true, true, SslType::All, "TLSv1.3"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Pop3Dovecot, ApopIsAcceptedWhereThePasswordIsKnownInTheClear)
{
    TPOP3Send client;
    pointAtAlice(client);
    client.setAuthType(TPOP3AuthType::POP3AuthAPOP);
    // The counter has to exist before login() so that it sees the first connection too. One
    // connect in all means that APOP was accepted without a second attempt.
    const ConnectCounter counter(client);
    ASSERT_TRUE(client.login()) << client.resultString().toStdString();
    EXPECT_TRUE(client.timeStamp().startsWith(u'<') && client.timeStamp().endsWith(u'>'));
    EXPECT_EQ(counter.connects, 1);
    EXPECT_TRUE(client.logout());
}

TEST(Pop3Dovecot, RejectedApopFallsBackToUserAndPassOnANewProtectedConnection)
{
    TPOP3Send client;
    pointAtDovecot(client, "POP3_PORT", QStringLiteral("bob"), TestPeers::value("BOB_PASS"));
    // TLS belongs to a single connection, so the client has to send STLS again after it
    // reconnects. Otherwise USER and PASS would cross the second connection in the clear.
    client.setAutoTls(true);
    const ConnectCounter counter(client);
    ASSERT_TRUE(client.login()) << client.resultString().toStdString();
    EXPECT_EQ(counter.connects, 2);
    EXPECT_TRUE(client.sock().isTlsActive());
    EXPECT_TRUE(client.stat());
    EXPECT_TRUE(client.logout());
}

TEST(Pop3Dovecot, ApopOnlyReconnectsButSendsNoUserAndPass)
{
    TPOP3Send client;
    pointAtDovecot(client, "POP3_PORT", QStringLiteral("bob"), TestPeers::value("BOB_PASS"));
    client.setAuthType(TPOP3AuthType::POP3AuthAPOP);
    const ConnectCounter counter(client);
    EXPECT_FALSE(client.login());
    // The refused APOP leads to a new connection even though this mode has nothing further to send
    // on it.
    EXPECT_EQ(counter.connects, 2);
    EXPECT_TRUE(client.resultString().startsWith(u"+OK")) << "the greeting of the new connection is the last reply";
}

TEST(Pop3Dovecot, PasswordWithQuoteBackslashAndBlankLogsInBothWays)
{
    // The password travels differently in each way: as plain text after PASS, and as part of the
    // digest with APOP. Quoting or trimming it in either path would fail that login.
    for (const TPOP3AuthType type : {TPOP3AuthType::POP3AuthLogin, TPOP3AuthType::POP3AuthAPOP}) {
        TPOP3Send client;
        pointAtDovecot(client, "POP3_PORT", QStringLiteral("carol"), TestPeers::value("CAROL_PASS"));
        client.setAuthType(type);
        EXPECT_TRUE(client.login()) << int(type) << ": " << client.resultString().toStdString();
        client.logout();
    }
}

TEST(Pop3Dovecot, WrongPasswordIsRefused)
{
    TPOP3Send client;
    pointAtDovecot(client, "POP3_PORT", QStringLiteral("alice"), QStringLiteral("not-the-password"));
    // With the default type a refused APOP would come first and bring a reconnect. Here the one
    // refusal is the answer to PASS.
    client.setAuthType(TPOP3AuthType::POP3AuthLogin);
    EXPECT_FALSE(client.login());
    EXPECT_TRUE(client.resultString().startsWith(u"-ERR")) << client.resultString().toStdString();
    // A refused login leaves the connection open; closing it is up to the caller.
    EXPECT_TRUE(client.sock().isConnected());
}

TEST(Pop3Dovecot, ListsFetchesAndDeletesMessages)
{
    // The test deletes a message and counts files, so it needs a mailbox that no other test
    // touches.
    const PeerMailbox box = PeerMailbox::create();
    box.deliver(13);
    TPOP3Send client;
    pointAtDovecot(client, "POP3_PORT", box.user, box.password);
    ASSERT_TRUE(client.login()) << client.resultString().toStdString();

    ASSERT_TRUE(client.stat());
    EXPECT_EQ(client.statCount(), 13);
    EXPECT_GT(client.statSize(), 13 * 500);
    // Number 0 asks for all messages. The result then holds one line for each, the message number
    // followed by its unique id.
    ASSERT_TRUE(client.uidl(0));
    ASSERT_EQ(client.fullResult().size(), 13);
    EXPECT_TRUE(client.fullResult().first().startsWith(u"1 "));
    // Index 1 is the line of message 2, the one deleted below. From "2 abc" the section after the
    // first blank is "abc".
    const QString deletedUid = client.fullResult().at(1).section(u' ', 1);

    ASSERT_TRUE(client.list(1));
    EXPECT_GT(client.listSize(), 500);
    ASSERT_TRUE(client.list(0));
    // For the whole list listSize() is the sum over all messages, so it has to agree with the
    // total from STAT.
    EXPECT_EQ(client.listSize(), client.statSize());
    EXPECT_FALSE(client.list(99));
    // A failed LIST resets the size; otherwise the total of the call before would still be read
    // here.
    EXPECT_EQ(client.listSize(), 0);

    // Zero body lines leave just the header and the blank line after it.
    ASSERT_TRUE(client.top(1, 0));
    EXPECT_TRUE(client.fullResult().contains(QStringLiteral("Subject: Plain ASCII message #0")));
    EXPECT_EQ(client.fullResult().last(), "") << "the blank line that ends the header";
    EXPECT_FALSE(client.fullResult().contains(QStringLiteral("Hello Alice,")));

    ASSERT_TRUE(client.retr(1));
    const QStringList &lines = client.fullResult();
    // On the wire each of these lines has one more dot in front. The text line "." travels as ".."
    // and so does not end the reply early.
    EXPECT_TRUE(lines.contains(QStringLiteral(".A line that starts with a dot (POP3 dot-stuffing)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("..and one with two dots")));
    EXPECT_TRUE(lines.contains(QStringLiteral(".")));
    EXPECT_EQ(lines.last(), "Sender");

    EXPECT_TRUE(client.dele(2));
    // DELE only marks the message; the server removes it when QUIT ends the session. Without this
    // logout the second login would still count 13.
    EXPECT_TRUE(client.logout());

    // The same client object logs in again, so nothing left over from the first session may
    // disturb the second.
    ASSERT_TRUE(client.login());
    ASSERT_TRUE(client.stat());
    EXPECT_EQ(client.statCount(), 12);
    ASSERT_TRUE(client.uidl(0));
    for (const QString &line : client.fullResult())
        EXPECT_NE(line.section(u' ', 1), deletedUid);
    EXPECT_TRUE(client.logout());
    // The files in the maildir confirm the deletion apart from what the server reports: 13
    // delivered, 1 removed.
    EXPECT_EQ(box.fileCount(), 12);
}
