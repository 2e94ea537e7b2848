// POP3 and IMAP accounts against scripted servers: what Dovecot will not do.
#include "AccountTestSupport.h"

#include "Accounts/ImapServer.h"
#include "Accounts/Pop3Server.h"
#include "support/FakeServer.h"

using namespace std::chrono_literals;

namespace {

template <typename Account>
void pointAccountAt(Account &account, const FakeServer &server, bool startTls = false)
{
    account.setLogin(QStringLiteral("127.0.0.1"), QStringLiteral("user"), QStringLiteral("secret"));
    account.setPort(server.port());
    account.setSecurity(false, startTls, false, false, true);
    account.setIntervals(5, 3);
}

// Greeting to the end of the state fetch of an IMAP check; tags from `tag` on.
FakeServer &imapCheckStart(FakeServer &server, int &tag, bool list, const QList<QByteArray> &stateLines, int exists)
{
    const auto next = [&tag] { return 'S' + QByteArray::number(tag++); };
    QByteArray t = next();
    server.sendLine("* OK ready").expectLine(t + " CAPABILITY").sendLine("* CAPABILITY IMAP4rev1").sendLine(t + " OK");
    t = next();
    server.expectLine(t + " LOGIN \"user\" \"secret\"").sendLine(t + " OK");
    if (list) {
        t = next();
        server.expectLine(t + " LIST \"\" *").sendLine("* LIST () \"/\" INBOX").sendLine(t + " OK");
    }
    t = next();
    server.expectLine(t + " SELECT \"INBOX\"")
        .sendLine("* " + QByteArray::number(exists) + " EXISTS")
        .sendLine(t + " OK");
    t = next();
    server.expectLine(t + " STATUS \"INBOX\" (UNSEEN)").sendLine("* STATUS INBOX (UNSEEN 1)").sendLine(t + " OK");
    t = next();
    server.expectLine(t + " UID FETCH 1:* (FLAGS INTERNALDATE RFC822.SIZE)");
    for (const QByteArray &line : stateLines)
        server.sendLine(line);
    return server.sendLine(t + " OK");
}

} // namespace

class AccountAgainstFakeServer : public AccountFixture
{};

TEST_F(AccountAgainstFakeServer, ImapWithoutStartTlsFailsAndNeverSendsThePassword)
{
    FakeServer server;
    server.sendLine("* OK ready")
        .expectLine("S1 CAPABILITY")
        .sendLine("* CAPABILITY IMAP4rev1 AUTH=PLAIN")
        .sendLine("S1 OK")
        .readLine()
        .sendLine("* BYE")
        .sendLine("S2 OK")
        .readLine(); // fails: the client has closed
    server.start();
    TestAccount<ImapServer> account(events);
    pointAccountAt(account, server, true);
    check(account);
    EXPECT_EQ(account.getErrorState(), -1);
    EXPECT_EQ(account.getStatusText(), "The server does not offer STARTTLS; the login was not sent.");
    EXPECT_TRUE(queryLog(account).contains(
        QStringLiteral("! The server does not offer STARTTLS; the login was not sent. [ProtocolError]")));
    ASSERT_TRUE(server.waitFinished(5s));
    EXPECT_EQ(server.receivedLines(), QList<QByteArray>({"S1 CAPABILITY", "S2 LOGOUT"}));
    EXPECT_TRUE(account.hasPassword());
}

TEST_F(AccountAgainstFakeServer, Pop3WithoutStlsFailsAndNeverSendsThePassword)
{
    FakeServer server;
    server.sendLine("+OK ready <1@host>")
        .expectLine("CAPA")
        .sendLine("+OK\r\nUSER\r\nTOP\r\n.")
        .readLine()
        .sendLine("+OK bye")
        .readLine();
    server.start();
    TestAccount<Pop3Server> account(events);
    pointAccountAt(account, server, true);
    check(account);
    EXPECT_EQ(account.getErrorState(), -1);
    EXPECT_EQ(account.getStatusText(), "The server does not offer STLS; the login was not sent.");
    ASSERT_TRUE(server.waitFinished(5s));
    EXPECT_EQ(server.receivedLines(), QList<QByteArray>({"CAPA", "QUIT"}));
}

TEST_F(AccountAgainstFakeServer, OnlyFetchAnswersWithAUidAreMessages)
{
    const QList<QByteArray> state = {
        "* 1 FETCH (UID 4294967295 FLAGS () RFC822.SIZE 50)", "* 3 EXISTS",
        "* 2 FETCH (FLAGS (\\Seen) RFC822.SIZE 20)",          "* OK [ALERT] UID 7 soon",
        "* 2 FETCH (UID 4294967296 RFC822.SIZE 30)",
    };
    FakeServer server;
    int tag = 1;
    imapCheckStart(server, tag, true, state, 3)
        .expectLine("S7 UID FETCH 4294967295 (BODY.PEEK[HEADER])")
        .sendLine("* 1 FETCH (UID 4294967295 BODY[HEADER] {25}")
        .send("Subject: the last uid\r\n\r\n")
        .sendLine(")")
        .sendLine("S7 OK")
        .expectLine("S8 UID FETCH 4294967295 (BODY.PEEK[TEXT]<0.10240>)")
        .sendLine("* 1 FETCH (UID 4294967295 BODY[TEXT]<0> {6}")
        .send("Hello\n")
        .sendLine(")")
        .sendLine("S8 OK")
        .expectLine("S9 LOGOUT")
        .sendLine("S9 OK")
        .acceptNext();
    tag = 10;
    imapCheckStart(server, tag, false, state, 3)
        .expectLine("S15 UID STORE 4294967295 +FLAGS.SILENT (\\Deleted)")
        .sendLine("S15 OK")
        .expectLine("S16 EXPUNGE")
        .sendLine("* 1 EXPUNGE")
        .sendLine("S16 OK")
        .expectLine("S17 SELECT \"INBOX\"")
        .sendLine("* 0 EXISTS")
        .sendLine("S17 OK")
        .expectLine("S18 STATUS \"INBOX\" (UNSEEN)")
        .sendLine("* STATUS INBOX (UNSEEN 0)")
        .sendLine("S18 OK")
        .expectLine("S19 LOGOUT")
        .sendLine("S19 OK");
    server.start();

    TestAccount<ImapServer> account(events);
    pointAccountAt(account, server);
    check(account);
    EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
    ASSERT_EQ(uidsOf(account), QStringList{QStringLiteral("4294967295")});
    EXPECT_EQ(account.getMailboxSize(), 50);
    EXPECT_EQ(account.getMailList().get(0)->getSubject(), "the last uid");

    Mail *mail = account.getMailList().get(0);
    mail->setState(MailState::MarkedForDeletion);
    account.getDeleteQueue().push(mail->getUid());
    check(account);
    EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
    EXPECT_EQ(uidsOf(account), QStringList());
    ASSERT_TRUE(server.waitFinished(5s));
    EXPECT_EQ(server.failures(), QStringList());
}

TEST_F(AccountAgainstFakeServer, HugeLiteralEndsTheConnectionNotTheProgram)
{
    FakeServer server;
    int tag = 1;
    imapCheckStart(server, tag, true, {"* 1 FETCH (UID 5 FLAGS () RFC822.SIZE 50)"}, 1)
        .expectLine("S7 UID FETCH 5 (BODY.PEEK[HEADER])")
        .sendLine("* 1 FETCH (UID 5 BODY[HEADER] {99999999999}")
        .stall();
    server.start();
    TestAccount<ImapServer> account(events);
    pointAccountAt(account, server);
    check(account);
    EXPECT_EQ(account.getErrorState(), -1);
    EXPECT_TRUE(account.getStatusText().contains(u"more than the 134217728 bytes accepted"))
        << account.getStatusText().toStdString();
    EXPECT_EQ(account.getMailList().count(), 0) << "the mail is fetched again next time";
    EXPECT_FALSE(account.getClient()->sock().isConnected());
}

TEST_F(AccountAgainstFakeServer, StateFetchTakesEachUidOnceAndNoMalformedOneNorAnImpossibleSize)
{
    const QList<QByteArray> state = {
        "* 1 FETCH (UID 7 FLAGS () RFC822.SIZE 40)",
        "* 2 FETCH (UID 7 FLAGS (\\Seen) RFC822.SIZE 9223372036854775807)",
        "* 3 FETCH (UID 5/../../y FLAGS () RFC822.SIZE 9223372036854775807)",
        "* 4 FETCH (UID 9 FLAGS () RFC822.SIZE 9223372036854775807)",
    };
    FakeServer server;
    int tag = 1;
    imapCheckStart(server, tag, true, state, 4);
    for (const QByteArray uid : {"7", "9"}) {
        const QByteArray header = 'S' + QByteArray::number(tag++);
        const QByteArray text = 'S' + QByteArray::number(tag++);
        server.expectLine(header + " UID FETCH " + uid + " (BODY.PEEK[HEADER])")
            .sendLine("* 1 FETCH (UID " + uid + " BODY[HEADER] {14}")
            .send("Subject: " + uid + "\r\n\r\n")
            .sendLine(")")
            .sendLine(header + " OK")
            .expectLine(text + " UID FETCH " + uid + " (BODY.PEEK[TEXT]<0.10240>)")
            .sendLine("* 1 FETCH (UID " + uid + " BODY[TEXT]<0> {3}")
            .send("hi\n")
            .sendLine(")")
            .sendLine(text + " OK");
    }
    server.expectLine('S' + QByteArray::number(tag) + " LOGOUT").sendLine('S' + QByteArray::number(tag) + " OK");
    server.start();

    TestAccount<ImapServer> account(events);
    pointAccountAt(account, server);
    check(account);
    EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
    ASSERT_EQ(uidsOf(account), QStringList({"7", "9"}));
    EXPECT_FALSE(mailsOf(account).at(0)->isRead()) << "the first answer for a unique id holds";
    EXPECT_EQ(mailsOf(account).at(0)->getSize(), 40);
    EXPECT_EQ(mailsOf(account).at(1)->getSize(), 0) << "no message is that large";
    EXPECT_EQ(account.getMailboxSize(), 40);
    ASSERT_TRUE(server.waitFinished(5s));
    EXPECT_EQ(server.failures(), QStringList());
}

TEST_F(AccountAgainstFakeServer, StateFetchFloodEndsTheCheck)
{
    QList<QByteArray> state = {"* 1 FETCH (UID 7 FLAGS () RFC822.SIZE 40)"};
    for (int i = 0; i < 1100; ++i)
        state << "* 1 FETCH (FLAGS ())";
    FakeServer server;
    int tag = 1;
    imapCheckStart(server, tag, true, state, 1).readLine();
    server.start();
    TestAccount<ImapServer> account(events);
    pointAccountAt(account, server);
    check(account);
    EXPECT_EQ(account.getErrorState(), -1);
    EXPECT_EQ(account.getStatusText(), "The server's reply ran past the 1002 lines this command can produce.");
    EXPECT_EQ(account.getMailList().count(), 0);
    EXPECT_FALSE(account.getClient()->sock().isConnected());
}

TEST_F(AccountAgainstFakeServer, PartialFetchKeepsOnlyTheSizeAskedFor)
{
    const QByteArray body = QByteArray("line of the body\r\n").repeated(3000); // 54,000 bytes
    FakeServer server;
    int tag = 1;
    imapCheckStart(server, tag, true, {"* 1 FETCH (UID 5 FLAGS () RFC822.SIZE 54100)"}, 1)
        .expectLine("S7 UID FETCH 5 (BODY.PEEK[HEADER])")
        .sendLine("* 1 FETCH (UID 5 BODY[HEADER] {16}")
        .send("Subject: big\r\n\r\n")
        .sendLine(")")
        .sendLine("S7 OK")
        .expectLine("S8 UID FETCH 5 (BODY.PEEK[TEXT]<0.10240>)")
        .sendLine("* 1 FETCH (UID 5 BODY[TEXT]<0> {" + QByteArray::number(body.size()) + "}")
        .send(body)
        .sendLine(")")
        .sendLine("S8 OK")
        .expectLine("S9 LOGOUT")
        .sendLine("S9 OK");
    server.start();
    TestAccount<ImapServer> account(events);
    pointAccountAt(account, server);
    check(account);
    EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
    ASSERT_EQ(uidsOf(account), QStringList{"5"});
    Mail *mail = mailsOf(account).at(0);
    EXPECT_EQ(mail->getSubject(), "big");
    QList<QByteArray> source;
    mail->getSource().copyTo(source);
    qsizetype kept = 0;
    for (const QByteArray &line : source)
        kept += line.size();
    EXPECT_GT(kept, 9000);
    EXPECT_LE(kept, 10240 + 16);
    ASSERT_TRUE(server.waitFinished(5s));
    EXPECT_EQ(server.failures(), QStringList());
}

TEST_F(AccountAgainstFakeServer, Pop3UniqueIdsOutsideTheProtocolsFormGiveNoMail)
{
    const QByteArray tooLong(71, 'u');
    FakeServer server;
    server.sendLine("+OK ready")
        .expectLine("CAPA")
        .sendLine("-ERR no")
        .expectLine("USER user")
        .sendLine("+OK")
        .expectLine("PASS secret")
        .sendLine("+OK")
        .expectLine("STAT")
        .sendLine("+OK 4 400")
        .expectLine("STAT")
        .sendLine("+OK 4 400")
        .expectLine("UIDL")
        .sendLine("+OK")
        .sendLine("1 a")
        .sendLine("2 " + tooLong)
        .sendLine("3 b\x7f")
        .sendLine("4 c")
        .sendLine(".");
    for (const QByteArray number : {"1", "4"}) {
        server.expectLine("LIST " + number)
            .sendLine("+OK " + number + " 100")
            .readLine() // TOP with the configured line count
            .sendLine("+OK")
            .sendLine("Subject: mail " + number)
            .sendLine("")
            .sendLine("text")
            .sendLine(".");
    }
    server.expectLine("QUIT").sendLine("+OK bye");
    server.start();
    TestAccount<Pop3Server> account(events);
    pointAccountAt(account, server);
    check(account);
    EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
    ASSERT_EQ(uidsOf(account), QStringList({"a", "c"}));
    EXPECT_EQ(mailsOf(account).at(1)->getNumber(), 4) << "the skipped lines keep their places";
    EXPECT_EQ(mailsOf(account).at(1)->getSubject(), "mail 4");
    ASSERT_TRUE(server.waitFinished(5s));
    EXPECT_EQ(server.failures(), QStringList());
}
