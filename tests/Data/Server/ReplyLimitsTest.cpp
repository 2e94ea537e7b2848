// Replies are bounded in lines, bytes and time: a hostile server can neither
// fill the memory nor keep a check alive by trickling.
#include "ClientSetup.h"

#include "Accounts/ImapSend.h"
#include "Accounts/Pop3Send.h"
#include "Accounts/ProtocolError.h"
#include "Platform/Network/SocketError.h"
#include "support/FakeServer.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace std::chrono_literals;

namespace {

// Uses up the tags S1 and S2, so the first command of a test carries S3. The server is returned so
// that the caller can go on with the script.
FakeServer &imapLogin(FakeServer &server)
{
    return server.sendLine("* OK ready")
        .expectLine("S1 CAPABILITY")
        .sendLine("* CAPABILITY IMAP4rev1")
        .sendLine("S1 OK")
        .expectLine("S2 LOGIN \"user\" \"secret\"")
        .sendLine("S2 OK");
}

// The greeting has no time stamp, which keeps the client from trying APOP first.
FakeServer &pop3Login(FakeServer &server)
{
    return server.sendLine("+OK ready")
        .expectLine("CAPA")
        .sendLine("-ERR no")
        .expectLine("USER user")
        .sendLine("+OK")
        .expectLine("PASS secret")
        .sendLine("+OK");
}

QByteArray repeated(const QByteArray &line, int times)
{
    QByteArray all;
    for (int i = 0; i < times; ++i)
        all += line;
    return all;
}

// What the call raised: a ProtocolError's text, a SocketError's code, or "no error".
template <typename Run>
QString failureOf(Run run)
{
    try {
        run();
    } catch (const ProtocolError &error) {
        return QString::fromUtf8(error.what());
    } catch (const SocketError &error) {
        return QStringLiteral("SocketError %1").arg(error.code());
    }
    return QStringLiteral("no error");
}

} // namespace

TEST(ReplyLimits, ImapReplyPastItsLinesFailsAndClosesTheConnection)
{
    FakeServer server;
    // Eleven lines come before the tagged end, one more than allowed. The server then stalls with
    // the connection open, so it is the client that closes it.
    imapLogin(server).expectLine("S3 NOOP").send(repeated("* 1 EXISTS\r\n", 11)).sendLine("S3 OK").stall();
    server.start();
    TIMAPSend client;
    pointAtFake(client, server);
    ASSERT_TRUE(client.login());
    // Set after the login, because a limit is used up by the next reply. The byte limit of 1 MiB
    // is out of reach here, so only the lines can end it.
    client.limitNextReply({10, 1 << 20});
    EXPECT_EQ(failureOf([&] { client.noOp(); }), "The server's reply ran past the 10 lines this command can produce.");
    // The rest of the reply is still unread and the next command would take it for its own answer,
    // so the connection cannot be used again.
    EXPECT_FALSE(client.sock().isConnected());
}

TEST(ReplyLimits, ImapReplyPastItsBytesFailsAlsoInALiteral)
{
    FakeServer server;
    // The literal is 5000 bytes without a line break, so a count of lines alone would not stop it.
    imapLogin(server)
        .expectLine("S3 UID FETCH 1 (BODY.PEEK[])")
        .sendLine("* 1 FETCH (UID 1 BODY[] {5000}")
        .send(QByteArray(5000, 'x'))
        .sendLine(")")
        .sendLine("S3 OK")
        .stall();
    server.start();
    TIMAPSend client;
    pointAtFake(client, server);
    ASSERT_TRUE(client.login());
    // 100 lines are more than the reply has, which leaves the 4000 bytes as the limit that is met
    // inside the literal.
    client.limitNextReply({100, 4000});
    EXPECT_EQ(failureOf([&] { client.imapCommand(QStringLiteral("UID FETCH 1 (BODY.PEEK[])")); }),
              "The server's reply ran past the 4000 bytes this command can produce.");
}

TEST(ReplyLimits, LimitsHoldForTheNextReplyOnlyAndDefaultsBoundTheRest)
{
    const qint64 defaultLines = TSynaClient::defaultReplyLimits.lines;
    FakeServer server;
    imapLogin(server)
        .expectLine("S3 NOOP")
        .send(repeated("* 1 EXISTS\r\n", 2))
        .sendLine("S3 OK")
        .expectLine("S4 NOOP")
        .send(repeated("* 1 EXISTS\r\n", 5))
        .sendLine("S4 OK")
        .expectLine("S5 NOOP")
        .send(repeated("* 1 EXISTS\r\n", int(defaultLines)))
        .sendLine("S5 OK")
        .stall();
    server.start();
    TIMAPSend client;
    pointAtFake(client, server);
    ASSERT_TRUE(client.login());
    client.limitNextReply({3, 1000});
    EXPECT_TRUE(client.noOp());
    EXPECT_TRUE(client.noOp());
    EXPECT_EQ(failureOf([&] { client.noOp(); }),
              QStringLiteral("The server's reply ran past the %1 lines this command can produce.").arg(defaultLines));
}

TEST(ReplyLimits, Pop3MultiLineReplyWithoutItsEndIsCutOff)
{
    FakeServer server;
    // 200 lines of 14 bytes make 2800 bytes, and the dot that ends a multi-line reply does not
    // come. The limit of 1000 is passed within the 72nd line.
    pop3Login(server).expectLine("RETR 1").sendLine("+OK").send(repeated("endless text\r\n", 200)).stall();
    server.start();
    TPOP3Send client;
    pointAtFake(client, server);
    ASSERT_TRUE(client.login());
    client.limitNextReply({TSynaClient::defaultReplyLimits.lines, 1000});
    EXPECT_EQ(failureOf([&] { client.retr(1); }),
              "The server's reply ran past the 1000 bytes this command can produce.");
    EXPECT_FALSE(client.sock().isConnected());
}

TEST(ReplyLimits, OnlyTheAskedPartOfALiteralIsKeptAndTheConnectionGoesOn)
{
    // 10 bytes repeated 10000 times, so the literal is 100000 bytes long.
    const QByteArray text = repeated("0123456789", 10000); // past one receive piece
    FakeServer server;
    // The command asks for 10 bytes but the server sends the whole text, as one that ignores the
    // partial range would.
    imapLogin(server)
        .expectLine("S3 UID FETCH 1 (BODY.PEEK[TEXT]<0.10>)")
        .sendLine("* 1 FETCH (UID 1 BODY[TEXT]<0> {" + QByteArray::number(text.size()) + "}")
        .send(text)
        .sendLine(")")
        .sendLine("S3 OK")
        .expectLine("S4 NOOP")
        .sendLine("S4 OK");
    server.start();
    TIMAPSend client;
    pointAtFake(client, server);
    ASSERT_TRUE(client.login());
    // Limits what is stored, not what is read: the client must still take the rest of the literal
    // off the connection.
    client.keepOfNextLiterals(10);
    EXPECT_EQ(client.imapCommand(QStringLiteral("UID FETCH 1 (BODY.PEEK[TEXT]<0.10>)")), "OK");
    EXPECT_EQ(client.firstLiteral(), "0123456789");
    // Works only if all of the literal was read; otherwise its remaining digits would be taken for
    // the answer to NOOP.
    EXPECT_TRUE(client.noOp());
    EXPECT_EQ(scriptFailures(server), QStringList());
}

// Each piece comes well within the time-out, the whole far past it: the reply
// fails as timed out instead of going on as long as the server likes.
struct TrickleCase
{
    const char *name;
    // Chooses the protocol, and with it the client, the login script and the command under test.
    bool imap;
    QByteArray before; // sent at once after the command
    QByteArray trickled;
};

class TricklingServer : public ::testing::TestWithParam<TrickleCase>
{};

TEST_P(TricklingServer, FailsTheReplyAsTimedOut)
{
    const TrickleCase &test = GetParam();
    FakeServer server;
    if (test.imap)
        imapLogin(server).expectLine("S3 NOOP");
    else
        pop3Login(server).expectLine("LIST");
    // The line that ends the reply properly comes only after all of the trickled data, so a client
    // that waits long enough would succeed and fail the test.
    server.send(test.before).trickle(test.trickled, 10ms).sendLine(test.imap ? "S3 OK" : ".").stall();
    server.start();
    // Owns the client. Of the two plain pointers below exactly one is set; it gives access to the
    // calls that belong to one protocol.
    std::unique_ptr<TSynaClient> client;
    TIMAPSend *imap = nullptr;
    TPOP3Send *pop3 = nullptr;
    if (test.imap)
        client.reset(imap = new TIMAPSend);
    else
        client.reset(pop3 = new TPOP3Send);
    pointAtFake(*client, server);
    ASSERT_TRUE(imap ? imap->login() : pop3->login());
    // Set after the login, so that the short time applies only to the reply under test.
    client->setTimeout(300);
    // A new piece comes about every 10 ms, so a time-out that started again with each read would
    // not run out at 300 ms. The limit has to cover the reply as a whole.
    EXPECT_EQ(failureOf([&] { imap ? imap->noOp() : pop3->list(0); }), QStringLiteral("SocketError %1").arg(ETIMEDOUT));
}

// The cases trickle in different places: between the lines of an IMAP reply, inside a literal
// announced as 300 bytes, and in the list of a POP3 reply whose status line has already come.
INSTANTIATE_TEST_SUITE_P(Replies, TricklingServer,
                         ::testing::Values(TrickleCase{"ImapShortLines", true, "", repeated("* OK a\r\n", 40)},
                                           TrickleCase{"ImapLiteral", true, "* 1 FETCH (UID 1 BODY[] {300}\r\n",
                                                       QByteArray(300, 'x') + ")\r\n"},
                                           TrickleCase{"Pop3Lines", false, "+OK\r\n", repeated("1 1\r\n", 60)}),
                         [](const auto &info) { return std::string(info.param.name); });
