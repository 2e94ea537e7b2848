// The IMAP client against scripted servers: what Dovecot will not do.
#include "ClientSetup.h"

#include "Data/Server/ImapSend.h"
#include "Data/Server/ProtocolError.h"
#include "Platform/Network/SocketError.h"
#include "support/FakeServer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

void pointAtFake(TIMAPSend &client, const FakeServer &server, const QString &user = QStringLiteral("user"),
                 const QString &password = QStringLiteral("secret"))
{
    pointAt(client, QStringLiteral("127.0.0.1"), server.port(), user, password);
    client.sock().setTlsSettings(trustingAnyCertificate());
}

QStringList scriptFailures(FakeServer &server)
{
    if (!server.waitFinished(5s))
        return {QStringLiteral("the script did not finish")};
    return server.failures();
}

const QString closedEarly = QStringLiteral("connection closed while a line was expected");

// Greeting, capabilities and an accepted login for the given tag numbers.
FakeServer &loginScript(FakeServer &server, int firstTag = 1)
{
    const QByteArray capability = 'S' + QByteArray::number(firstTag);
    const QByteArray login = 'S' + QByteArray::number(firstTag + 1);
    return server.sendLine("* OK ready")
        .expectLine(capability + " CAPABILITY")
        .sendLine("* CAPABILITY IMAP4rev1 LITERAL+")
        .sendLine(capability + " OK done")
        .expectLine(login + " LOGIN \"user\" \"secret\"")
        .sendLine(login + " OK logged in");
}

} // namespace

TEST(ImapClient, TagsCountOnAcrossLogins)
{
    FakeServer server;
    loginScript(server, 1).expectLine("S3 LOGOUT").sendLine("* BYE").sendLine("S3 OK bye").acceptNext();
    loginScript(server, 4).expectLine("S6 NOOP").sendLine("S6 NO not now");
    server.start();
    TIMAPSend client;
    pointAtFake(client, server);
    ASSERT_TRUE(client.login());
    EXPECT_EQ(client.imapCap(), QStringList({"IMAP4rev1", "LITERAL+"}));
    EXPECT_TRUE(client.logout());
    ASSERT_TRUE(client.login());
    EXPECT_FALSE(client.noOp());
    EXPECT_EQ(client.resultString(), "S6 NO not now");
    EXPECT_EQ(scriptFailures(server), QStringList());
}

TEST(ImapClient, LoginEscapesQuotesAndBackslashes)
{
    FakeServer server;
    server.sendLine("* OK ready")
        .expectLine("S1 CAPABILITY")
        .sendLine("* CAPABILITY IMAP4rev1")
        .sendLine("S1 OK")
        .expectLine("S2 LOGIN \"we\\\"ird\" \"back\\\\slash \\\" end\"")
        .sendLine("S2 NO [AUTHENTICATIONFAILED] wrong");
    server.start();
    TIMAPSend client;
    pointAtFake(client, server, QStringLiteral("we\"ird"), QStringLiteral("back\\slash \" end"));
    EXPECT_FALSE(client.login());
    EXPECT_FALSE(client.authDone());
    EXPECT_EQ(scriptFailures(server), QStringList());
}

TEST(ImapClient, PreauthGreetingCountsAsLoggedInEvenWhenLoginIsRefused)
{
    FakeServer server;
    server.sendLine("* PREAUTH welcome back")
        .expectLine("S1 CAPABILITY")
        .sendLine("* CAPABILITY IMAP4rev1")
        .sendLine("S1 OK")
        .expectLine("S2 LOGIN \"user\" \"secret\"")
        .sendLine("S2 BAD already authenticated");
    server.start();
    TIMAPSend client;
    pointAtFake(client, server);
    EXPECT_FALSE(client.login());
    EXPECT_TRUE(client.authDone());
    EXPECT_EQ(scriptFailures(server), QStringList());
}

struct RefusedLoginCase
{
    const char *name;
    QList<QByteArray> script; // lines the server sends before the client must stop
    QList<QByteArray> expectedLines;
};

class ImapRefusedLogin : public ::testing::TestWithParam<RefusedLoginCase>
{
};

TEST_P(ImapRefusedLogin, EndsBeforeTheLogin)
{
    FakeServer server;
    for (const QByteArray &line : GetParam().script)
        server.sendLine(line);
    for (qsizetype i = 0; i <= GetParam().expectedLines.size(); ++i)
        server.readLine(); // the last one fails: the client closes
    server.start();
    {
        TIMAPSend client;
        pointAtFake(client, server);
        EXPECT_FALSE(client.login());
        EXPECT_FALSE(client.authDone());
    }
    EXPECT_EQ(scriptFailures(server), QStringList{closedEarly});
    EXPECT_EQ(server.receivedLines(), GetParam().expectedLines);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ImapRefusedLogin,
    ::testing::Values(RefusedLoginCase{"ByeGreeting", {"* BYE too busy"}, {}},
                      RefusedLoginCase{"NoImap4rev1",
                                       {"* OK ready", "* CAPABILITY IMAP2 STARTTLS", "S1 OK"},
                                       {"S1 CAPABILITY"}}),
    [](const auto &info) { return std::string(info.param.name); });

struct MissingStartTlsCase
{
    const char *name;
    QList<QByteArray> script;
    QList<QByteArray> expectedLines;
};

class ImapWithoutStartTls : public ::testing::TestWithParam<MissingStartTlsCase>
{
};

TEST_P(ImapWithoutStartTls, FailsWithoutSendingTheLogin)
{
    FakeServer server;
    for (const QByteArray &line : GetParam().script)
        server.sendLine(line);
    for (qsizetype i = 0; i <= GetParam().expectedLines.size(); ++i)
        server.readLine();
    server.start();
    {
        TIMAPSend client;
        pointAtFake(client, server);
        client.setAutoTls(true);
        try {
            client.login();
            ADD_FAILURE() << "the login went on without TLS";
        } catch (const ProtocolError &error) {
            EXPECT_TRUE(error.message().contains(u"STARTTLS")) << error.what();
        }
        EXPECT_FALSE(client.authDone());
    }
    EXPECT_EQ(scriptFailures(server), QStringList{closedEarly});
    EXPECT_EQ(server.receivedLines(), GetParam().expectedLines);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ImapWithoutStartTls,
    ::testing::Values(
        MissingStartTlsCase{"NotOffered", {"* OK ready", "* CAPABILITY IMAP4rev1 AUTH=PLAIN", "S1 OK"}, {"S1 CAPABILITY"}},
        MissingStartTlsCase{"CapabilityRejected", {"* OK ready", "S1 BAD what?"}, {"S1 CAPABILITY"}},
        MissingStartTlsCase{"StartTlsRefused",
                            {"* OK ready", "* CAPABILITY IMAP4rev1 STARTTLS", "S1 OK", "S2 NO not today"},
                            {"S1 CAPABILITY", "S2 STARTTLS"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ImapClient, StartTlsDropsWhatCameBeforeTheHandshake)
{
    const auto authority = TestCertificates::authority();
    FakeServer server;
    server.sendLine("* OK ready")
        .expectLine("S1 CAPABILITY")
        .sendLine("* CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED")
        .sendLine("S1 OK")
        .expectLine("S2 STARTTLS")
        .send("S2 OK begin\r\n* CAPABILITY IMAP4rev1 INJECTED\r\nS3 OK\r\n")
        .startTls(TestCertificates::serverFor(authority))
        .expectLine("S3 CAPABILITY")
        .sendLine("* CAPABILITY IMAP4rev1 AUTH=PLAIN")
        .sendLine("S3 OK")
        .expectLine("S4 LOGIN \"user\" \"secret\"")
        .sendLine("S4 OK");
    server.start();
    TIMAPSend client;
    pointAtFake(client, server);
    client.setAutoTls(true);
    ASSERT_TRUE(client.login());
    EXPECT_TRUE(client.sock().isTlsActive());
    EXPECT_EQ(client.imapCap(), QStringList({"IMAP4rev1", "AUTH=PLAIN"}));
    EXPECT_EQ(scriptFailures(server), QStringList());
}

TEST(ImapClient, StalledReplyEndsWithTheTimeOut)
{
    FakeServer server;
    loginScript(server).expectLine("S3 NOOP").send("* 1 FETCH (BODY[] {100}\r\nonly part of it").stall();
    server.start();
    TIMAPSend client;
    pointAtFake(client, server);
    ASSERT_TRUE(client.login());
    client.setTimeout(200);
    const auto start = std::chrono::steady_clock::now();
    try {
        client.noOp();
        ADD_FAILURE() << "no time-out";
    } catch (const SocketError &error) {
        EXPECT_EQ(error.code(), ETIMEDOUT);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST(ImapClient, HugeLiteralFailsAndClosesTheConnection)
{
    for (const QByteArray &announced : {QByteArray("{1001}"), QByteArray("{99999999999999999999999999}")}) {
        FakeServer server;
        loginScript(server).expectLine("S3 UID FETCH 1 (BODY.PEEK[])").sendLine("* 1 FETCH (UID 1 BODY[] " + announced).stall();
        server.start();
        TIMAPSend client;
        pointAtFake(client, server);
        client.setMaxLiteralSize(1000);
        ASSERT_TRUE(client.login());
        try {
            client.imapCommand(QStringLiteral("UID FETCH 1 (BODY.PEEK[])"));
            ADD_FAILURE() << "the literal was accepted";
        } catch (const ProtocolError &error) {
            EXPECT_TRUE(error.message().contains(u"more than the 1000 bytes accepted")) << error.what();
        }
        EXPECT_FALSE(client.sock().isConnected());
    }
}

TEST(ImapClient, KeepsLiteralsAsEntriesAndJoinsThemForTheParsers)
{
    FakeServer server;
    loginScript(server)
        .expectLine("S3 UID FETCH 7 (BODY.PEEK[HEADER] BODY.PEEK[TEXT])")
        .sendLine("* 3 FETCH (UID 7 BODY[HEADER] {20}")
        .send("Subject: x\r\nA: b\r\n\r\n")
        .sendLine(" BODY[TEXT] {5}")
        .send("te}xt")
        .sendLine(")")
        .sendLine("* 4 FETCH (FLAGS {braces} UID {x1}")
        .sendLine("S3 OK done")
        .expectLine("S4 LIST \"\" *")
        .sendLine("* LIST (\\HasNoChildren) \"/\" INBOX")
        .sendLine("* LIST (\\Noselect \\HasChildren) \"/\" Parent")
        .sendLine("* LIST (\\NoSelect) \"/\" \"Other\"")
        .sendLine("* LIST () \"/\" \"we\\\"ird \\\"name\"")
        .sendLine("* LIST () NIL {6}")
        .send("Lite l")
        .sendLine("")
        .sendLine("* 5 EXISTS")
        .sendLine("* LIST (\\Marked) \".\" Sent.Items")
        .sendLine("S4 OK")
        .expectLine("S5 SELECT \"INBOX\"")
        .sendLine("* 12 EXISTS")
        .sendLine("* 2 RECENT")
        .sendLine("* OK [UIDVALIDITY 4294967295] UIDs valid")
        .sendLine("S5 OK [READ-WRITE]")
        .expectLine("S6 STATUS \"Other\" (UNSEEN)")
        .sendLine("* STATUS \"other\" (UNSEEN 3)")
        .sendLine("S6 OK");
    server.start();
    TIMAPSend client;
    pointAtFake(client, server);
    ASSERT_TRUE(client.login());

    ASSERT_EQ(client.imapCommand(QStringLiteral("UID FETCH 7 (BODY.PEEK[HEADER] BODY.PEEK[TEXT])")), "OK");
    EXPECT_EQ(client.fullResult(), QStringList({"* 3 FETCH (UID 7 BODY[HEADER] {20}", "Subject: x\r\nA: b\r\n\r\n",
                                                " BODY[TEXT] {5}", "te}xt", ")", "* 4 FETCH (FLAGS {braces} UID {x1}"}));
    EXPECT_EQ(client.firstLiteralLines(), QStringList({"Subject: x", "A: b", ""}));

    QStringList folders;
    ASSERT_TRUE(client.list(QString(), folders));
    EXPECT_EQ(folders, QStringList({"INBOX", "we\"ird \"name", "Lite l", "Sent.Items"}));

    ASSERT_TRUE(client.selectFolder(QStringLiteral("INBOX")));
    EXPECT_EQ(client.selectedCount(), 12);
    EXPECT_EQ(client.selectedRecent(), 2);
    EXPECT_EQ(client.selectedUIDvalidity(), 4294967295u);
    EXPECT_EQ(client.statusFolder(QStringLiteral("Other"), QStringLiteral("unseen")), -1)
        << "the folder is echoed in another case";
    EXPECT_EQ(scriptFailures(server), QStringList());
}

TEST(ImapClient, LineBreaksInFolderNamesAreNeverSent)
{
    FakeServer server;
    loginScript(server).expectLine("S3 NOOP").sendLine("S3 OK");
    server.start();
    TIMAPSend client;
    pointAtFake(client, server);
    ASSERT_TRUE(client.login());
    QStringList folders;
    EXPECT_THROW(client.selectFolder(QStringLiteral("INBOX\r\nS9 DELETE \"INBOX\"")), ProtocolError);
    EXPECT_THROW(client.list(QStringLiteral("a\nb"), folders), ProtocolError);
    EXPECT_THROW(client.imapCommand(QStringLiteral("NOOP\0")), ProtocolError);
    EXPECT_TRUE(client.noOp()) << "the tags of the refused commands were not used up on the wire";
    EXPECT_EQ(scriptFailures(server), QStringList());
}
