// The POP3 client against scripted servers: what Dovecot will not do.
#include "ClientSetup.h"

#include "Accounts/Pop3Send.h"
#include "Accounts/ProtocolError.h"
#include "Platform/Network/SocketError.h"
#include "support/FakeServer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

// One session runs through the commands in the fixed order of the script, so a call added or moved
// below needs the same change in the script.
TEST(Pop3Client, ReadsRepliesAndUndoesDotStuffing)
{
    FakeServer server;
    // The greeting carries no time stamp, so the client goes straight to USER. In the TOP reply
    // the text lines that start with a dot carry the extra dot of the protocol, and the lone dot
    // ends the reply.
    server.sendLine("+OK ready")
        .expectLine("CAPA")
        .sendLine("-ERR no capabilities here")
        .expectLine("USER user")
        .sendLine("+OK")
        .expectLine("PASS secret")
        .sendLine("+OK logged in")
        .expectLine("STAT")
        .sendLine("+OK 3 4000 octets")
        .expectLine("LIST 2")
        .sendLine("+OK 2 1234")
        .expectLine("LIST 9")
        .sendLine("-ERR no such message")
        .expectLine("NOOP")
        .sendLine("+OK")
        .expectLine("TOP 1 2")
        .sendLine("+OK top follows")
        .sendLine("Subject: dots")
        .sendLine("")
        .sendLine("..")
        .sendLine("...a")
        .sendLine(".b")
        .sendLine(".")
        .expectLine("RETR 7")
        .sendLine("-ERR gone")
        .expectLine("DELE 1")
        .sendLine("OK +OK but not at the start")
        .expectLine("QUIT")
        .sendLine("-ERR cannot quit");
    server.start();

    TPOP3Send client;
    pointAtFake(client, server);
    ASSERT_TRUE(client.login()) << client.resultString().toStdString();
    EXPECT_EQ(client.timeStamp(), "");
    ASSERT_TRUE(client.stat());
    EXPECT_EQ(client.statCount(), 3);
    EXPECT_EQ(client.statSize(), 0) << "a size followed by a further word is no number";
    ASSERT_TRUE(client.list(2));
    EXPECT_EQ(client.listSize(), 1234);
    EXPECT_FALSE(client.list(9));
    EXPECT_EQ(client.listSize(), 0);
    EXPECT_EQ(client.resultString(), "-ERR no such message");
    ASSERT_TRUE(client.noOp());
    // A single-line command leaves its status line as the full result, while TOP below leaves only
    // the text lines.
    EXPECT_EQ(client.fullResult(), QStringList{QStringLiteral("+OK")});
    ASSERT_TRUE(client.top(1, 2));
    // One leading dot goes from each line that has one: ".." becomes ".", "...a" becomes "..a" and
    // ".b" becomes "b". The ending dot itself is not part of the result.
    EXPECT_EQ(client.fullResult(), QStringList({"Subject: dots", "", ".", "..a", "b"}));
    EXPECT_FALSE(client.retr(7));
    EXPECT_EQ(client.fullResult(), QStringList()) << "a negative reply reads no lines";
    EXPECT_FALSE(client.dele(1));
    // The reply to DELE contains "+OK", but only after another word. Just the start of the line
    // counts, so this is a refusal.
    EXPECT_EQ(client.resultCode(), 0);
    EXPECT_FALSE(client.logout());
    EXPECT_FALSE(client.sock().isConnected()) << "the socket is closed whatever QUIT gives";
    // Checked after the last command, so that a wrong or absent command anywhere in the script
    // shows up.
    EXPECT_EQ(scriptFailures(server), QStringList());
}

// A greeting and the time stamp the client must read from it, empty if there is none.
struct TimeStampCase
{
    // Becomes part of the test's name, where googletest allows only letters, digits and
    // underscores.
    const char *name;
    QByteArray greeting;
    const char *timeStamp;
};

class Pop3TimeStamps : public ::testing::TestWithParam<TimeStampCase>
{};

TEST_P(Pop3TimeStamps, AreTakenFromTheGreeting)
{
    FakeServer server;
    // The refusal of USER ends the login early, which is enough because the greeting has been read
    // by then.
    server.sendLine(GetParam().greeting).expectLine("CAPA").sendLine("-ERR").expectLine("USER user").sendLine("-ERR");
    server.start();
    TPOP3Send client;
    pointAtFake(client, server);
    // Keeps APOP out of the exchange, so the script is the same for greetings with and without a
    // stamp. The stamp is read all the same.
    client.setAuthType(TPOP3AuthType::POP3AuthLogin);
    EXPECT_FALSE(client.login());
    EXPECT_EQ(client.timeStamp(), GetParam().timeStamp);
    EXPECT_EQ(scriptFailures(server), QStringList());
}

// In BlanksInside the blank and the tab within the brackets are dropped and the text after the
// closing bracket is ignored, so "< abc@host\t> more" gives "<abc@host>".
INSTANTIATE_TEST_SUITE_P(Greetings, Pop3TimeStamps,
                         ::testing::Values(TimeStampCase{"AtTheEnd", "+OK ready <1896.697170952@dbc.mtview.ca.us>",
                                                         "<1896.697170952@dbc.mtview.ca.us>"},
                                           TimeStampCase{"BlanksInside", "+OK ready < abc@host\t> more", "<abc@host>"},
                                           TimeStampCase{"None", "+OK ready", ""},
                                           TimeStampCase{"NoClosingBracket", "+OK ready <abc", ""},
                                           TimeStampCase{"NoClosingBracketButTrimmed", "+OK ready < abc", "<abc>"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Pop3Client, SendsTheApopDigestOfTimeStampAndPassword)
{
    FakeServer server;
    // The digest is the MD5, in hexadecimal, of the time stamp with its brackets followed directly
    // by the password. A stamp cut or trimmed wrongly would change every digit of it.
    server.sendLine("+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>")
        .expectLine("CAPA")
        .sendLine("+OK")
        .sendLine("USER")
        .sendLine(".")
        .expectLine("APOP user c4c9334bac560ecc979e58001b3e22fb")
        .sendLine("+OK maildrop has 1 message");
    server.start();
    TPOP3Send client;
    // The default login type is kept, so this also shows that a stamp in the greeting is enough
    // for the client to choose APOP.
    pointAtFake(client, server, QStringLiteral("user"), QStringLiteral("tanstaaf"));
    EXPECT_TRUE(client.login());
    EXPECT_EQ(scriptFailures(server), QStringList());
}

TEST(Pop3Client, RejectedApopReconnectsForUserAndPass)
{
    FakeServer server;
    // The APOP line is read without a comparison, as its digest is not the subject here. After the
    // refusal the script waits for a second connection and starts over with a new greeting. The
    // two stamps differ, which lets the test tell which one the client holds.
    server.sendLine("+OK ready <1@host>")
        .expectLine("CAPA")
        .sendLine("-ERR")
        .readLine() // APOP
        .sendLine("-ERR [AUTH] Authentication failed.")
        .acceptNext()
        .sendLine("+OK ready again <2@host>")
        .expectLine("CAPA")
        .sendLine("-ERR")
        .expectLine("USER user")
        .sendLine("+OK")
        .expectLine("PASS secret")
        .sendLine("+OK");
    server.start();
    TPOP3Send client;
    pointAtFake(client, server);
    const ConnectCounter counter(client);
    EXPECT_TRUE(client.login());
    EXPECT_EQ(counter.connects, 2);
    EXPECT_EQ(client.timeStamp(), "<1@host>") << "the second greeting's stamp is not read";
    EXPECT_EQ(scriptFailures(server), QStringList());
}

// Each case is a server on which TLS cannot be started. Its last list holds the commands the
// client may send, none of which carries a user name or a password.
class Pop3WithoutStls : public ::testing::TestWithParam<ScriptCase>
{};

TEST_P(Pop3WithoutStls, FailsWithoutSendingTheLogin)
{
    // A login that merely returns false reaches ADD_FAILURE as well. Only the ProtocolError
    // passes, so a caller cannot take the absence of TLS for a wrong password.
    runAgainstScript<TPOP3Send>(GetParam(), [](TPOP3Send &client) {
        client.setAutoTls(true);
        try {
            client.login();
            ADD_FAILURE() << "the login went on without TLS";
        } catch (const ProtocolError &error) {
            EXPECT_TRUE(error.message().contains(u"STLS")) << error.what();
            EXPECT_TRUE(error.message().contains(u"login was not sent")) << error.what();
        }
    });
}

// The greetings carry a time stamp, so APOP would be possible, and it must not be sent either. The
// cases stop at different steps: STLS is not in the list, there is no list at all, or STLS is
// listed but then refused.
INSTANTIATE_TEST_SUITE_P(
    Servers, Pop3WithoutStls,
    ::testing::Values(ScriptCase{"NotOffered", {"+OK ready <1@host>", "+OK", "USER", "TOP", "."}, {"CAPA"}},
                      ScriptCase{"CapaRejected", {"+OK ready <1@host>", "-ERR unknown command"}, {"CAPA"}},
                      ScriptCase{
                          "StlsRefused", {"+OK ready <1@host>", "+OK", "STLS", ".", "-ERR not now"}, {"CAPA", "STLS"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The same refusal of CAPA that ends the login when TLS is wanted does no harm when it is not.
TEST(Pop3Client, RejectedCapaWithoutStlsWantedGoesOn)
{
    FakeServer server;
    server.sendLine("+OK ready")
        .expectLine("CAPA")
        .sendLine("-ERR what?")
        .expectLine("USER user")
        .sendLine("+OK")
        .expectLine("PASS secret")
        .sendLine("+OK");
    server.start();
    TPOP3Send client;
    pointAtFake(client, server);
    EXPECT_TRUE(client.login());
    // After a refused CAPA the list is empty, so even the USER command that has just worked is not
    // found.
    EXPECT_EQ(client.findCap(QStringLiteral("USER")), "");
    EXPECT_EQ(scriptFailures(server), QStringList());
}

TEST(Pop3Client, StlsDropsWhatCameBeforeTheHandshake)
{
    const auto authority = TestCertificates::authority();
    FakeServer server;
    // The capabilities are asked for again after the handshake. If the injected line were still
    // buffered, it would be taken for the answer to that second CAPA, and each later reply would
    // be read one command late.
    server.sendLine("+OK ready")
        .expectLine("CAPA")
        .sendLine("+OK\r\nSTLS\r\n.")
        .expectLine("STLS")
        // The injected line rides in the same segment as the answer to STLS.
        .send("+OK begin TLS\r\n-ERR injected before the handshake\r\n")
        .startTls(TestCertificates::serverFor(authority))
        .expectLine("CAPA")
        .sendLine("+OK\r\nUSER\r\n.")
        .expectLine("USER user")
        .sendLine("+OK")
        .expectLine("PASS secret")
        .sendLine("+OK");
    server.start();
    TPOP3Send client;
    pointAtFake(client, server);
    client.setAutoTls(true);
    ASSERT_TRUE(client.login()) << client.resultString().toStdString();
    EXPECT_TRUE(client.sock().isTlsActive());
    // The lookup ignores case and returns the line as the server wrote it.
    EXPECT_EQ(client.findCap(QStringLiteral("user")), "USER");
    // Only the list read over TLS counts; the STLS entry of the first one is gone.
    EXPECT_EQ(client.findCap(QStringLiteral("STLS")), "");
    EXPECT_EQ(scriptFailures(server), QStringList());
}

TEST(Pop3Client, StalledReplyEndsWithTheTimeOut)
{
    FakeServer server;
    // The text has no line break, so the client has part of a line in hand and must go on waiting
    // for the rest.
    server.sendLine("+OK ready").expectLine("CAPA").send("+OK partial line without an end").stall();
    server.start();
    TPOP3Send client;
    pointAtFake(client, server);
    // In milliseconds. It is kept short because the test lasts at least this long.
    client.setTimeout(200);
    const auto start = std::chrono::steady_clock::now();
    try {
        client.login();
        ADD_FAILURE() << "no time-out";
    } catch (const SocketError &error) {
        EXPECT_EQ(error.code(), ETIMEDOUT);
    }
    // The bound is far above the 200 ms, so that a slow machine does not fail, yet it still
    // catches a client that ignores the time set.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST(Pop3Client, LineBreaksInCredentialsAreNeverSent)
{
    // Nothing answers on this port: a client that connected would time out instead.
    FakeServer silent;
    // Sent as it is, the first password would end the PASS line and put a DELE command behind it.
    // QStringLiteral takes its length from the literal, so the NUL in the second one does not cut
    // it short.
    for (const QString &password :
         {QStringLiteral("a\r\nDELE 1"), QStringLiteral("nul\0here"), QStringLiteral("lf\n")}) {
        TPOP3Send client;
        pointAtFake(client, silent, QStringLiteral("user"), password);
        client.setTimeout(100);
        // The type of the exception matters: a time-out would raise a SocketError, so a
        // ProtocolError shows that the check comes before the connection.
        EXPECT_THROW(client.login(), ProtocolError);
        EXPECT_FALSE(client.sock().isConnected());
    }
    TPOP3Send client;
    pointAtFake(client, silent);
    // Set after pointAtFake, which gives the client a user name of its own. A lone carriage return
    // is enough to be refused.
    client.setUserName(QStringLiteral("user\r"));
    try {
        client.login();
        ADD_FAILURE() << "no error";
    } catch (const ProtocolError &error) {
        EXPECT_EQ(error.message(),
                  "The user name contains a line break or a NUL character; it was not sent to the server.");
    }
}
