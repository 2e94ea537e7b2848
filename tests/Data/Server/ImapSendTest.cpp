// The IMAP client against scripted servers: what Dovecot will not do.
#include "ClientSetup.h"

#include "Accounts/ImapSend.h"
#include "Accounts/ProtocolError.h"
#include "Platform/ByteText.h"
#include "Platform/Network/SocketError.h"
#include "support/FakeServer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Greeting, capabilities and an accepted login for the given tag numbers.
FakeServer &loginScript(FakeServer &server, int firstTag = 1)
{
    // A login uses up two tags, firstTag for CAPABILITY and firstTag + 1 for LOGIN. The first
    // command a test scripts afterwards therefore carries firstTag + 2: S3 by default, S6 for a
    // login that starts at 4.
    const QByteArray capability = 'S' + QByteArray::number(firstTag);
    const QByteArray login = 'S' + QByteArray::number(firstTag + 1);
    // The server is returned so that a test can chain its own steps straight after the login.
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
    // The first session spends S1 to S3, then acceptNext() makes the script go on with a second
    // connection. The client is expected to carry its counter over, so that login starts at S4 and
    // not again at S1.
    loginScript(server, 1).expectLine("S3 LOGOUT").sendLine("* BYE").sendLine("S3 OK bye").acceptNext();
    loginScript(server, 4).expectLine("S6 NOOP").sendLine("S6 NO not now");
    server.start();
    TIMAPSend client;
    pointAtFake(client, server);
    ASSERT_TRUE(client.login());
    // The word CAPABILITY itself is not part of the list, only the items after it.
    EXPECT_EQ(client.imapCap(), QStringList({"IMAP4rev1", "LITERAL+"}));
    EXPECT_TRUE(client.logout());
    ASSERT_TRUE(client.login());
    EXPECT_FALSE(client.noOp());
    // The tagged line is kept whole, with tag and status, so the reason for a refusal can still be
    // read after noOp() has returned false.
    EXPECT_EQ(client.resultString(), "S6 NO not now");
    EXPECT_EQ(scriptFailures(server), QStringList());
}

TEST(ImapClient, LoginEscapesQuotesAndBackslashes)
{
    FakeServer server;
    // Without the C++ escapes the expected line is S2 LOGIN "we\"ird" "back\\slash \" end": a
    // backslash goes before each quote and each backslash of the name and password set below.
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
    // PREAUTH in place of OK tells the client that the connection is already authenticated. The
    // client still sends its LOGIN, which such a server answers with BAD.
    server.sendLine("* PREAUTH welcome back")
        .expectLine("S1 CAPABILITY")
        .sendLine("* CAPABILITY IMAP4rev1")
        .sendLine("S1 OK")
        .expectLine("S2 LOGIN \"user\" \"secret\"")
        .sendLine("S2 BAD already authenticated");
    server.start();
    TIMAPSend client;
    pointAtFake(client, server);
    // The two results come from different sources: login() reports the refused command, while
    // authDone() keeps the state the greeting announced.
    EXPECT_FALSE(client.login());
    EXPECT_TRUE(client.authDone());
    EXPECT_EQ(scriptFailures(server), QStringList());
}

class ImapRefusedLogin : public ::testing::TestWithParam<ScriptCase>
{};

TEST_P(ImapRefusedLogin, EndsBeforeTheLogin)
{
    // Both checks are needed: login() has to report the failure by its return value, not by an
    // exception, and no authenticated state may be left behind.
    runAgainstScript<TIMAPSend>(GetParam(), [](TIMAPSend &client) {
        EXPECT_FALSE(client.login());
        EXPECT_FALSE(client.authDone());
    });
}

// The first list of a case is what the server sends, the second what the client is expected to
// send. ByeGreeting expects no command at all. NoImap4rev1 expects CAPABILITY alone, because a
// server offering just IMAP2 must not be sent the S2 LOGIN.
INSTANTIATE_TEST_SUITE_P(Servers, ImapRefusedLogin,
                         ::testing::Values(ScriptCase{"ByeGreeting", {"* BYE too busy"}, {}},
                                           ScriptCase{"NoImap4rev1",
                                                      {"* OK ready", "* CAPABILITY IMAP2 STARTTLS", "S1 OK"},
                                                      {"S1 CAPABILITY"}}),
                         [](const auto &info) { return std::string(info.param.name); });

class ImapWithoutStartTls : public ::testing::TestWithParam<ScriptCase>
{};

TEST_P(ImapWithoutStartTls, FailsWithoutSendingTheLogin)
{
    runAgainstScript<TIMAPSend>(GetParam(), [](TIMAPSend &client) {
        // This has to be set before login(), as the switch to TLS takes place between the
        // capabilities and the LOGIN command.
        client.setAutoTls(true);
        try {
            client.login();
            // Reached whenever login() returns, even with false: a missing TLS connection has to
            // surface as a ProtocolError, not as an ordinary refused login.
            ADD_FAILURE() << "the login went on without TLS";
        } catch (const ProtocolError &error) {
            EXPECT_TRUE(error.message().contains(u"STARTTLS")) << error.what();
        }
        EXPECT_FALSE(client.authDone());
    });
}

// The three ways to end up without TLS: STARTTLS is not in the list, the list itself is refused,
// or the command is offered but answered with NO. No case expects a LOGIN line, so the password
// never goes out in plain text.
INSTANTIATE_TEST_SUITE_P(
    Servers, ImapWithoutStartTls,
    ::testing::Values(
        ScriptCase{"NotOffered", {"* OK ready", "* CAPABILITY IMAP4rev1 AUTH=PLAIN", "S1 OK"}, {"S1 CAPABILITY"}},
        ScriptCase{"CapabilityRejected", {"* OK ready", "S1 BAD what?"}, {"S1 CAPABILITY"}},
        ScriptCase{"StartTlsRefused",
                   {"* OK ready", "* CAPABILITY IMAP4rev1 STARTTLS", "S1 OK", "S2 NO not today"},
                   {"S1 CAPABILITY", "S2 STARTTLS"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ImapClient, StartTlsDropsWhatCameBeforeTheHandshake)
{
    const auto authority = TestCertificates::authority();
    FakeServer server;
    // The reply to STARTTLS goes out in one send() together with two more plain text lines. If the
    // client kept them in its buffer, the S3 OK would pass for the answer to its next command, S3
    // CAPABILITY, and INJECTED for a capability. After the handshake it has to ask anew and use
    // that answer alone.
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
    // Just the list received over TLS is left: neither INJECTED nor the STARTTLS and LOGINDISABLED
    // of the first answer may remain.
    EXPECT_EQ(client.imapCap(), QStringList({"IMAP4rev1", "AUTH=PLAIN"}));
    EXPECT_EQ(scriptFailures(server), QStringList());
}

TEST(ImapClient, StalledReplyEndsWithTheTimeOut)
{
    FakeServer server;
    // The literal announces 100 bytes but 15 arrive, and the connection then stays open. The
    // client is left waiting for the other 85, so neither a closed connection nor a complete line
    // can end the read.
    loginScript(server).expectLine("S3 NOOP").send("* 1 FETCH (BODY[] {100}\r\nonly part of it").stall();
    server.start();
    TIMAPSend client;
    pointAtFake(client, server);
    ASSERT_TRUE(client.login());
    // Shortened only after the login, so that the scripted login itself does not run under the
    // tight limit.
    client.setTimeout(200);
    const auto start = std::chrono::steady_clock::now();
    try {
        client.noOp();
        ADD_FAILURE() << "no time-out";
    } catch (const SocketError &error) {
        EXPECT_EQ(error.code(), ETIMEDOUT);
    }
    // The server never ends the stall, so coming back at all depends on the client's own limit.
    // The bound is wide enough for a slow machine and still shows that the 200 set above was used.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST(ImapClient, HugeLiteralFailsAndClosesTheConnection)
{
    // One size is a single byte over the limit of 1000, the other is too large for a 64-bit
    // integer. Both must be refused alike; a number that overflowed could otherwise look small or
    // like no literal at all.
    for (const QByteArray &announced : {QByteArray("{1001}"), QByteArray("{99999999999999999999999999}")}) {
        FakeServer server;
        // No byte of the literal is ever sent, so the refusal has to come from the announced size,
        // before anything is read or stored for it.
        loginScript(server)
            .expectLine("S3 UID FETCH 1 (BODY.PEEK[])")
            .sendLine("* 1 FETCH (UID 1 BODY[] " + announced)
            .stall();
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
        // Once the literal is refused, its bytes could still follow on the stream and be read as
        // replies. The connection cannot be used for another command and has to be closed.
        EXPECT_FALSE(client.sock().isConnected());
    }
}

TEST(ImapClient, KeepsLiteralsAsEntriesAndJoinsThemForTheParsers)
{
    FakeServer server;
    // Literals go out with send(), because the response continues directly after the counted
    // bytes: 20 for the header, 5 for te}xt, 6 for the folder name. The {x1} at the end of a line
    // is no number and announces nothing, so the line after it is the tagged reply.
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
    // Line parts and literals alternate as separate entries, with the line breaks inside a literal
    // kept. The tagged S3 line is not among them.
    EXPECT_EQ(client.fullResult(),
              QStringList({"* 3 FETCH (UID 7 BODY[HEADER] {20}", "Subject: x\r\nA: b\r\n\r\n", " BODY[TEXT] {5}",
                           "te}xt", ")", "* 4 FETCH (FLAGS {braces} UID {x1}"}));
    // The literal is split at its line breaks. The last one ends the blank line and does not start
    // another, which gives three entries and not four.
    EXPECT_EQ(client.firstLiteralLines(), QStringList({"Subject: x", "A: b", ""}));

    QStringList folders;
    ASSERT_TRUE(client.list(QString(), folders));
    // Parent and Other are missing because of their \Noselect flag, whose letter case does not
    // matter. The EXISTS line between the answers is no folder, and neither a NIL separator nor a
    // literal name keeps a folder out.
    EXPECT_EQ(folders, QStringList({"INBOX", "we\"ird \"name", "Lite l", "Sent.Items"}));

    ASSERT_TRUE(client.selectFolder(QStringLiteral("INBOX")));
    EXPECT_EQ(client.selectedCount(), 12);
    EXPECT_EQ(client.selectedRecent(), 2);
    // The largest 32-bit value, which a signed int could not hold.
    EXPECT_EQ(client.selectedUIDvalidity(), 4294967295u);
    // The item is asked for in small letters but sent as UNSEEN. The answer names "other" where
    // "Other" was asked, and apart from INBOX folder names are compared with their case, so the 3
    // is not taken.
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
    // Sent as it is, the line break would end the SELECT and the rest of the name would reach the
    // server as a command of its own, here a DELETE.
    EXPECT_THROW(client.selectFolder(QStringLiteral("INBOX\r\nS9 DELETE \"INBOX\"")), ProtocolError);
    // A line feed without a carriage return is refused as well.
    EXPECT_THROW(client.list(QStringLiteral("a\nb"), folders), ProtocolError);
    // QStringLiteral takes its length from the array, so the NUL character is really part of the
    // command text.
    EXPECT_THROW(client.imapCommand(QStringLiteral("NOOP\0")), ProtocolError);
    // This is the first command after the login to reach the server, and the script expects it as
    // S3. The three calls above must therefore fail before they take a tag or send a byte.
    EXPECT_TRUE(client.noOp()) << "the tags of the refused commands were not used up on the wire";
    EXPECT_EQ(scriptFailures(server), QStringList());
}

// STATUS and SELECT answers are read item by item: folder names and flags that
// look like the items asked for do not fool them.
struct StatusCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from the other cases.
    const char *name;
    const char *folder;
    QList<QByteArray> answer; // the untagged lines
    // The expected result of statusFolder(), -1 where the answer holds no usable number for the
    // folder.
    int unseen;
};

class ImapStatusAnswers : public ::testing::TestWithParam<StatusCase>
{};

TEST_P(ImapStatusAnswers, GiveTheItemOfTheFolderAsked)
{
    const StatusCase &test = GetParam();
    const QString folder = QString::fromUtf8(test.folder);
    FakeServer server;
    // The expected command is built with the client's own escaping, so a"b is awaited as "a\"b".
    // The server's answers in the cases are written out by hand.
    loginScript(server).expectLine("S3 STATUS \"" + ByteText::narrow(TIMAPSend::escapeSpecialCharacters(folder))
                                   + "\" (UNSEEN)");
    // Sent with send(), since the entries bring their own line ends. That lets the literal case
    // put the announcement and the name into one entry.
    for (const QByteArray &line : test.answer)
        server.send(line);
    server.sendLine("S3 OK");
    server.start();
    TIMAPSend client;
    pointAtFake(client, server);
    ASSERT_TRUE(client.login());
    EXPECT_EQ(client.statusFolder(folder, QStringLiteral("UNSEEN")), test.unseen);
    EXPECT_EQ(scriptFailures(server), QStringList());
}

// Names are compared whole, so Boxes does not answer for Box, and the parenthesis in the 7 byte
// literal "we (ird" opens no list. The -1 cases are a missing item, a number with a letter behind
// it, and 2147483648, one more than a 32-bit int holds.
INSTANTIATE_TEST_SUITE_P(
    Folders, ImapStatusAnswers,
    ::testing::Values(
        StatusCase{"ItemInTheFolderName", "Old UNSEEN", {"* STATUS \"Old UNSEEN\" (UNSEEN 4)\r\n"}, 4},
        StatusCase{"QuoteInTheFolderName", "a\"b", {"* STATUS \"a\\\"b\" (MESSAGES 9 UNSEEN 5)\r\n"}, 5},
        StatusCase{"ItemInLowerCase", "Box", {"* STATUS Box (messages 2 unseen 7)\r\n"}, 7},
        StatusCase{"NameAsALiteral", "we (ird", {"* STATUS {7}\r\nwe (ird (UNSEEN 2)\r\n"}, 2},
        StatusCase{"InboxInAnyCase", "INBOX", {"* STATUS inbox (UNSEEN 3)\r\n"}, 3},
        StatusCase{"OtherFolderFirst", "Box", {"* STATUS Boxes (UNSEEN 8)\r\n", "* STATUS Box (UNSEEN 1)\r\n"}, 1},
        StatusCase{"ItemMissing", "Box", {"* STATUS Box (MESSAGES 3)\r\n"}, -1},
        StatusCase{"NotANumber", "Box", {"* STATUS Box (UNSEEN 3x)\r\n"}, -1},
        StatusCase{"PastAnInt", "Box", {"* STATUS Box (UNSEEN 2147483648)\r\n"}, -1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ImapClient, SelectReadsCountsByTheirItemsOnly)
{
    FakeServer server;
    // Each value also has a decoy: EXISTS as a flag, 9 EXISTS inside a response code, and
    // UIDVALIDITY 12 in the free text after a code. The real items come in mixed letter case,
    // which must not matter.
    loginScript(server)
        .expectLine("S3 SELECT \"Old UNSEEN\"")
        .sendLine("* 5 exists")
        .sendLine("* FLAGS (\\Seen EXISTS RECENT)")
        .sendLine("* OK [PERMANENTFLAGS (\\Seen 9 EXISTS)] x")
        .sendLine("* 1 Recent")
        .sendLine("* OK [uidvalidity 77] UIDs valid")
        .sendLine("* OK [UNSEEN 3] the UIDVALIDITY 12 in a text")
        .sendLine("S3 OK [READ-WRITE]");
    server.start();
    TIMAPSend client;
    pointAtFake(client, server);
    ASSERT_TRUE(client.login());
    ASSERT_TRUE(client.selectFolder(QStringLiteral("Old UNSEEN")));
    // Taken from "* 5 exists". The 9 EXISTS comes later, so reading it by mistake would overwrite
    // the 5.
    EXPECT_EQ(client.selectedCount(), 5);
    EXPECT_EQ(client.selectedRecent(), 1);
    EXPECT_EQ(client.selectedUIDvalidity(), 77u);
    EXPECT_EQ(scriptFailures(server), QStringList());
}

TEST(ImapClient, FolderListLeavesOutOnlyFoldersMarkedNoSelect)
{
    FakeServer server;
    // Only Parent carries the flag. The next two have the same word in their names, once in a
    // quoted string with a doubled backslash and once in a literal of 9 bytes. LSUB lines count as
    // folders too.
    loginScript(server)
        .expectLine("S3 LIST \"\" *")
        .sendLine("* LIST (\\noselect) \"/\" Parent")
        .sendLine("* LIST () \"/\" \"Old \\\\NoSelect\"")
        .sendLine("* LIST (\\HasNoChildren) \"/\" {9}")
        .send("\\Noselect")
        .sendLine("")
        .sendLine("* LSUB () \".\" Sub")
        .sendLine("S3 OK");
    server.start();
    TIMAPSend client;
    pointAtFake(client, server);
    ASSERT_TRUE(client.login());
    QStringList folders;
    ASSERT_TRUE(client.list(QString(), folders));
    EXPECT_EQ(folders, QStringList({"Old \\NoSelect", "\\Noselect", "Sub"}));
    EXPECT_EQ(scriptFailures(server), QStringList());
}
