// POP3 and IMAP accounts against scripted servers: what Dovecot will not do.
#include "AccountTestSupport.h"

#include "Accounts/ImapFetchStream.h"
#include "Accounts/ImapServer.h"
#include "Accounts/Pop3Server.h"
#include "support/FakeServer.h"

using namespace std::chrono_literals;

namespace {

// Works for both account classes because it uses only setters that they share. The tests call it
// after server.start(), and the port is read once, here. Only the second security argument varies
// between tests: true asks for STARTTLS or STLS, and the two tests that pass it offer neither.
template <typename Account>
void pointAccountAt(Account &account, const FakeServer &server, bool startTls = false)
{
    // The scripts repeat this login literally, as LOGIN "user" "secret" and as USER user with PASS
    // secret, so a change here has to be made there too.
    account.setLogin(QStringLiteral("127.0.0.1"), QStringLiteral("user"), QStringLiteral("secret"));
    account.setPort(server.port());
    account.setSecurity(false, startTls, false, false, true);
    account.setIntervals(5, 3);
}

// Greeting to the end of the state fetch of an IMAP check; tags from `tag` on.
FakeServer &imapCheckStart(FakeServer &server, int &tag, bool list, const QList<QByteArray> &stateLines, int exists)
{
    // Counts up the caller's tag through the reference, so a script can go on with the next
    // number. With the LIST step six tags are used, S1 to S6 from tag 1, and the body fetch is S7.
    // Without it five are used, S9 to S13 from tag 9, and the next command is S14.
    const auto next = [&tag] { return 'S' + QByteArray::number(tag++); };
    // Kept in a variable because the command and its completion line must carry the same tag;
    // calling next() for each of them would give two different tags.
    QByteArray t = next();
    server.sendLine("* OK ready").expectLine(t + " CAPABILITY").sendLine("* CAPABILITY IMAP4rev1").sendLine(t + " OK");
    t = next();
    server.expectLine(t + " LOGIN \"user\" \"secret\"").sendLine(t + " OK");
    // Only the first check of an account asks for the mailbox list. Scripts for a second check on
    // the same account pass false, or all later tags would be off by one.
    if (list) {
        t = next();
        server.expectLine(t + " LIST \"\" *").sendLine("* LIST () \"/\" INBOX").sendLine(t + " OK");
    }
    t = next();
    // The announced count is independent of the number of state lines, so a test can let the
    // server send far more answers than it has messages.
    server.expectLine(t + " SELECT \"INBOX\"")
        .sendLine("* " + QByteArray::number(exists) + " EXISTS")
        .sendLine(t + " OK");
    t = next();
    server.expectLine(t + " STATUS \"INBOX\" (UNSEEN)").sendLine("* STATUS INBOX (UNSEEN 1)").sendLine(t + " OK");
    t = next();
    server.expectLine(t + " UID FETCH 1:* (FLAGS INTERNALDATE RFC822.SIZE)");
    // Sent as they stand, between the command and its tagged OK, so they may be any untagged
    // response, not just well-formed FETCH answers.
    for (const QByteArray &line : stateLines)
        server.sendLine(line);
    return server.sendLine(t + " OK");
}

} // namespace

class AccountAgainstFakeServer : public AccountFixture
{};

// Proves the absence of a login from the lines the server received. The command after CAPABILITY
// is taken with readLine(), which accepts anything, so a LOGIN would be recorded and then show up
// in the comparison at the end. The failures() list is not checked, because the last readLine() is
// meant to fail.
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
    // The received lines are compared only once the script has ended, so that nothing sent late
    // can escape the comparison.
    ASSERT_TRUE(server.waitFinished(5s));
    EXPECT_EQ(server.receivedLines(), QList<QByteArray>({"S1 CAPABILITY", "S2 LOGOUT"}));
    // A missing STARTTLS is not a refused login, so the stored password must survive the failed
    // check.
    EXPECT_TRUE(account.hasPassword());
}

// The POP3 counterpart, again judged by the received lines: after CAPA only QUIT may come. The
// greeting carries a timestamp in angle brackets, as servers offering APOP send it, so the
// comparison also rules out a login by that command.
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
    // Only the first line describes a message, with the largest UID that 32 bits can hold. The
    // others are a message count, a FETCH without a UID, a status text that merely contains "UID
    // 7", and a UID one above the 32-bit limit. Their sizes must not count either, which is why
    // the mailbox size is expected to be 50.
    const QList<QByteArray> state = {
        "* 1 FETCH (UID 4294967295 FLAGS () RFC822.SIZE 50)", "* 3 EXISTS",
        "* 2 FETCH (FLAGS (\\Seen) RFC822.SIZE 20)",          "* OK [ALERT] UID 7 soon",
        "* 2 FETCH (UID 4294967296 RFC822.SIZE 30)",
    };
    FakeServer server;
    int tag = 1;
    // The number in braces is the exact byte count of the literal that follows: "Subject: the last
    // uid" is 21 bytes, and two line ends make 25. Literals go out with send() rather than
    // sendLine(), since an added line end would be read as part of the response after the literal.
    imapCheckStart(server, tag, true, state, 3)
        .expectLine("S7 UID FETCH 4294967295 (BODY.PEEK[HEADER] BODY.PEEK[TEXT]<0.10240>)")
        .sendLine("* 1 FETCH (UID 4294967295 BODY[HEADER] {25}")
        .send("Subject: the last uid\r\n\r\n")
        .sendLine(" BODY[TEXT]<0> {6}")
        .send("Hello\n")
        .sendLine(")")
        .sendLine("S7 OK")
        .expectLine("S8 LOGOUT")
        .sendLine("S8 OK")
        .acceptNext();
    // Tags go on counting across connections: the first check ended with S8 LOGOUT, so the second
    // begins at S9.
    tag = 9;
    // The same state is listed again, but no body fetch follows because the mail is already known.
    // Instead the queued deletion is carried out: the mail is flagged, expunged, and the mailbox
    // is selected and counted anew, which yields zero messages.
    imapCheckStart(server, tag, false, state, 3)
        .expectLine("S14 UID STORE 4294967295 +FLAGS.SILENT (\\Deleted)")
        .sendLine("S14 OK")
        .expectLine("S15 EXPUNGE")
        .sendLine("* 1 EXPUNGE")
        .sendLine("S15 OK")
        .expectLine("S16 SELECT \"INBOX\"")
        .sendLine("* 0 EXISTS")
        .sendLine("S16 OK")
        .expectLine("S17 STATUS \"INBOX\" (UNSEEN)")
        .sendLine("* STATUS INBOX (UNSEEN 0)")
        .sendLine("S17 OK")
        .expectLine("S18 LOGOUT")
        .sendLine("S18 OK");
    server.start();

    TestAccount<ImapServer> account(events);
    pointAccountAt(account, server);
    check(account);
    // The conversation log is attached to the expectation, so a mismatch with the script can be
    // read from the test output.
    EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
    ASSERT_EQ(uidsOf(account), QStringList{QStringLiteral("4294967295")});
    EXPECT_EQ(account.getMailboxSize(), 50);
    EXPECT_EQ(account.getMailList().get(0)->getSubject(), "the last uid");

    Mail *mail = account.getMailList().get(0);
    // A deletion is requested in two places before the check: as the state of the mail and as its
    // UID in the delete queue.
    mail->setState(MailState::MarkedForDeletion);
    account.getDeleteQueue().push(mail->getUid());
    check(account);
    EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
    EXPECT_EQ(uidsOf(account), QStringList());
    ASSERT_TRUE(server.waitFinished(5s));
    EXPECT_EQ(server.failures(), QStringList());
}

// The announced length, 99999999999, is far above the limit of 134217728 bytes (128 MiB). No byte
// of the literal is ever sent, so the client has to give up on the announcement alone; waiting for
// the data or reserving room for it would be wrong.
TEST_F(AccountAgainstFakeServer, HugeLiteralEndsTheConnectionNotTheProgram)
{
    FakeServer server;
    int tag = 1;
    imapCheckStart(server, tag, true, {"* 1 FETCH (UID 5 FLAGS () RFC822.SIZE 50)"}, 1)
        .expectLine("S7 UID FETCH 5 (BODY.PEEK[HEADER] BODY.PEEK[TEXT]<0.10240>)")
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
    // The rest of the reply can no longer be told apart from new responses, so the connection must
    // be dropped, not reused.
    EXPECT_FALSE(account.getClient()->sock().isConnected());
}

TEST_F(AccountAgainstFakeServer, StateFetchTakesEachUidOnceAndNoMalformedOneNorAnImpossibleSize)
{
    // UID 7 comes twice with different flags and sizes, one UID contains path characters, and UID
    // 9 is valid but has the largest signed 64-bit number as its size. Adding that size to the 40
    // bytes of the first mail would overflow the mailbox total.
    const QList<QByteArray> state = {
        "* 1 FETCH (UID 7 FLAGS () RFC822.SIZE 40)",
        "* 2 FETCH (UID 7 FLAGS (\\Seen) RFC822.SIZE 9223372036854775807)",
        "* 3 FETCH (UID 5/../../y FLAGS () RFC822.SIZE 9223372036854775807)",
        "* 4 FETCH (UID 9 FLAGS () RFC822.SIZE 9223372036854775807)",
    };
    FakeServer server;
    int tag = 1;
    imapCheckStart(server, tag, true, state, 4);
    const QByteArray fetch = 'S' + QByteArray::number(tag++);
    // UIDs that do not follow one another are listed with a comma; neighbours are joined to a
    // range such as 5:7 in other tests. The duplicate 7 is asked for once and the malformed UID
    // not at all.
    server.expectLine(fetch + " UID FETCH 7,9 (BODY.PEEK[HEADER] BODY.PEEK[TEXT]<0.10240>)");
    for (const QByteArray uid : {"7", "9"}) {
        // Both answers carry sequence number 1, so they can be matched to their mails only by UID.
        // The header is 14 bytes: "Subject: 7" is 10, plus two line ends.
        server.sendLine("* 1 FETCH (UID " + uid + " BODY[HEADER] {14}")
            .send("Subject: " + uid + "\r\n\r\n")
            .sendLine(" BODY[TEXT]<0> {3}")
            .send("hi\n")
            .sendLine(")");
    }
    server.sendLine(fetch + " OK");
    // The tag is not advanced here, because the command and its completion share it: after S7 for
    // the fetch, both are S8.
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
    // 40 for UID 7 plus 0 for UID 9, whose impossible size is dropped while the mail itself is
    // kept.
    EXPECT_EQ(account.getMailboxSize(), 40);
    ASSERT_TRUE(server.waitFinished(5s));
    EXPECT_EQ(server.failures(), QStringList());
}

// One mailbox message is announced, but 1101 untagged lines follow, past the limit of 1002 that
// applies to this command. The filler has no UID and so adds no mail, yet it must count as lines,
// or a server could keep the client reading without end.
TEST_F(AccountAgainstFakeServer, StateFetchFloodEndsTheCheck)
{
    QList<QByteArray> state = {"* 1 FETCH (UID 7 FLAGS () RFC822.SIZE 40)"};
    for (int i = 0; i < 1100; ++i)
        state << "* 1 FETCH (FLAGS ())";
    FakeServer server;
    int tag = 1;
    // What the client does next is left open with readLine(); the outcome is judged on the account
    // alone.
    imapCheckStart(server, tag, true, state, 1).readLine();
    server.start();
    TestAccount<ImapServer> account(events);
    pointAccountAt(account, server);
    check(account);
    EXPECT_EQ(account.getErrorState(), -1);
    EXPECT_EQ(account.getStatusText(), "The server's reply ran past the 1002 lines this command can produce.");
    // UID 7 was listed correctly, but the check ends before any body is fetched, so no mail
    // appears.
    EXPECT_EQ(account.getMailList().count(), 0);
    EXPECT_FALSE(account.getClient()->sock().isConnected());
}

// The server ignores the requested range and sends all 54,000 bytes of text. The client has to
// read the whole literal to find the closing parenthesis and S7 OK, but may keep only the first
// 10240 bytes of it.
TEST_F(AccountAgainstFakeServer, PartialFetchKeepsOnlyTheSizeAskedFor)
{
    const QByteArray body = QByteArray("line of the body\r\n").repeated(3000); // 54,000 bytes
    FakeServer server;
    int tag = 1;
    imapCheckStart(server, tag, true, {"* 1 FETCH (UID 5 FLAGS () RFC822.SIZE 54100)"}, 1)
        .expectLine("S7 UID FETCH 5 (BODY.PEEK[HEADER] BODY.PEEK[TEXT]<0.10240>)")
        .sendLine("* 1 FETCH (UID 5 BODY[HEADER] {16}")
        .send("Subject: big\r\n\r\n")
        .sendLine(" BODY[TEXT]<0> {" + QByteArray::number(body.size()) + "}")
        .send(body)
        .sendLine(")")
        .sendLine("S7 OK")
        .expectLine("S8 LOGOUT")
        .sendLine("S8 OK");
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
    // The lower bound leaves room for lines counted without their line ends: 10240 bytes hold 568
    // whole lines of 18 bytes, which come to 9088 bytes when only 16 of each are counted. The
    // upper bound is the text limit plus the 16 bytes of header.
    EXPECT_GT(kept, 9000);
    EXPECT_LE(kept, 10240 + 16);
    ASSERT_TRUE(server.waitFinished(5s));
    EXPECT_EQ(server.failures(), QStringList());
}

namespace {

// Begins with a space because it is appended directly to the UID set.
const QByteArray bodyItems = " (BODY.PEEK[HEADER] BODY.PEEK[TEXT]<0.10240>)";

// Builds one unread message per UID, with sequence numbers from 1: stateOf(5, 7) gives message 1
// with UID 5 up to message 3 with UID 7. If last is below first, the list is empty.
QList<QByteArray> stateOf(int first, int last, int size = 100)
{
    QList<QByteArray> lines;
    for (int uid = first; uid <= last; ++uid)
        lines << "* " + QByteArray::number(uid - first + 1) + " FETCH (UID " + QByteArray::number(uid)
                     + " FLAGS () RFC822.SIZE " + QByteArray::number(size) + ")";
    return lines;
}

// One FETCH response with the mail's header (subject "mail <uid>") and text.
FakeServer &sendMail(FakeServer &server, int uid)
{
    // The UID doubles as the sequence number, which need not agree with the numbering of
    // stateOf(). Literal lengths are computed from the data because they grow with the digits: the
    // header is 19 bytes for UID 5 and 21 for UID 120.
    const QByteArray id = QByteArray::number(uid);
    const QByteArray header = "Subject: mail " + id + "\r\n\r\n";
    const QByteArray text = "text " + id + "\r\n";
    return server
        .sendLine("* " + id + " FETCH (UID " + id + " BODY[HEADER] {" + QByteArray::number(header.size()) + '}')
        .send(header)
        .sendLine(" BODY[TEXT]<0> {" + QByteArray::number(text.size()) + '}')
        .send(text)
        .sendLine(")");
}

} // namespace

// A server may answer a batch in any order, give a mail's items in separate
// responses, add news and answers for mails not asked for; each mail gets its
// own header and text, each text kept to the size asked for.
TEST_F(AccountAgainstFakeServer, BatchedFetchTakesSplitAndReorderedAnswers)
{
    const QByteArray longText = QByteArray("a line of a long text\r\n").repeated(1000); // 23,000 bytes
    FakeServer server;
    int tag = 1;
    // Mail 7 comes as header, then text; mail 6 as text, then header, with its UID only after the
    // text literal, so the text must be held until its owner is known. UID 99 was not requested
    // and must leave no trace. The text of mail 7 is a quoted string in which an escaped backslash
    // stands for a single one.
    imapCheckStart(server, tag, true, stateOf(5, 7), 3)
        .expectLine("S7 UID FETCH 5:7" + bodyItems)
        .sendLine("* 3 FETCH (UID 7 BODY[HEADER] {19}")
        .send("Subject: mail 7\r\n\r\n")
        .sendLine(")")
        .sendLine("* 2 FETCH (BODY[TEXT]<0> {" + QByteArray::number(longText.size()) + "}")
        .send(longText)
        .sendLine(" UID 6)")
        .sendLine("* 4 EXISTS")
        .sendLine("* 9 FETCH (UID 99 BODY[HEADER] {17}")
        .send("Subject: not me\r\n")
        .sendLine(" BODY[TEXT]<0> \"no\")")
        .sendLine("* 2 FETCH (FLAGS (\\Seen) UID 6)")
        .sendLine("* 3 FETCH (UID 7 BODY[TEXT]<0> \"seven\\\\\")");
    sendMail(server, 5)
        .sendLine("* 2 FETCH (UID 6 BODY[HEADER] {19}")
        .send("Subject: mail 6\r\n\r\n")
        .sendLine(")")
        .sendLine("S7 OK")
        .expectLine("S8 LOGOUT")
        .sendLine("S8 OK");
    server.start();
    TestAccount<ImapServer> account(events);
    pointAccountAt(account, server);
    check(account);
    EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
    // The list follows the UIDs, although mail 7 began first and the header of mail 6 came last.
    ASSERT_EQ(uidsOf(account), QStringList({"5", "6", "7"}));
    const QList<Mail *> mails = mailsOf(account);
    const auto bodyOf = [](Mail *mail) {
        QStringList body;
        mail->getBody().copyTo(body);
        return body.join(u'|');
    };
    EXPECT_EQ(mails.at(0)->getSubject(), "mail 5");
    EXPECT_TRUE(bodyOf(mails.at(0)).startsWith(u"text 5")) << bodyOf(mails.at(0)).toStdString();
    EXPECT_EQ(mails.at(1)->getSubject(), "mail 6");
    EXPECT_TRUE(bodyOf(mails.at(1)).startsWith(u"a line of a long text")) << bodyOf(mails.at(1)).left(80).toStdString();
    // 10240 / 23 is 445 whole lines, and the 5 bytes left over can start one more, so at most 446
    // lines remain of the 1000 sent.
    EXPECT_LE(mails.at(1)->getBody().count(), 10240 / 23 + 1) << "the text is kept to the size asked for";
    EXPECT_EQ(mails.at(2)->getSubject(), "mail 7");
    EXPECT_TRUE(bodyOf(mails.at(2)).startsWith(u"seven\\")) << bodyOf(mails.at(2)).toStdString();
    ASSERT_TRUE(server.waitFinished(5s));
    EXPECT_EQ(server.failures(), QStringList());
}

// More new mails than one command asks for: the second command goes out before
// the first one's reply has been read, and the batches' answers are each taken.
TEST_F(AccountAgainstFakeServer, BatchesArePipelined)
{
    // Written in terms of the batch size, so the second command holds the remaining 20 mails
    // whatever that size is.
    const int last = ImapFetchStream::batchMails + 20;
    FakeServer server;
    int tag = 1;
    // Both commands are expected before the server sends its first answer. A client that waited
    // for S7 to complete before sending S8 would get no reply and the check would fail.
    imapCheckStart(server, tag, true, stateOf(1, last), last)
        .expectLine("S7 UID FETCH 1:" + QByteArray::number(ImapFetchStream::batchMails) + bodyItems)
        .expectLine("S8 UID FETCH " + QByteArray::number(ImapFetchStream::batchMails + 1) + ':'
                    + QByteArray::number(last) + bodyItems);
    for (int uid = 1; uid <= last; ++uid) {
        sendMail(server, uid);
        // The first command completes exactly between the two batches, so the answers that follow
        // belong to S8.
        if (uid == ImapFetchStream::batchMails)
            server.sendLine("S7 OK");
    }
    server.sendLine("S8 OK").expectLine("S9 LOGOUT").sendLine("S9 OK");
    server.start();
    TestAccount<ImapServer> account(events);
    pointAccountAt(account, server);
    check(account);
    EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
    const QList<Mail *> mails = mailsOf(account);
    // Stops the test on a wrong count, since the loop below indexes up to last.
    ASSERT_EQ(mails.size(), last);
    for (int i = 0; i < last; ++i)
        EXPECT_EQ(mails.at(i)->getSubject(), "mail " + QString::number(i + 1));
    ASSERT_TRUE(server.waitFinished(5s));
    EXPECT_EQ(server.failures(), QStringList());
}

// A server may complete the commands late, after answering those sent after
// them: the next batch goes out once the mails of one are all taken.
TEST_F(AccountAgainstFakeServer, BatchesGoOnWhenTheServerCompletesLate)
{
    const int batch = ImapFetchStream::batchMails;
    // Two full batches and a remainder, so a third command is needed after the two that are sent
    // ahead.
    const int last = 2 * batch + 50;
    const auto range = [](int first, int end) { return QByteArray::number(first) + ':' + QByteArray::number(end); };
    FakeServer server;
    int tag = 1;
    imapCheckStart(server, tag, true, stateOf(1, last), last)
        .expectLine("S7 UID FETCH " + range(1, batch) + bodyItems)
        .expectLine("S8 UID FETCH " + range(batch + 1, 2 * batch) + bodyItems);
    for (int uid = 1; uid <= 2 * batch; ++uid)
        sendMail(server, uid);
    // At this point all mails of the first two batches have been sent, but neither S7 nor S8 has
    // been completed. The third command can therefore only be triggered by the mails taken; a
    // client counting completions would wait here for good.
    server.expectLine("S9 UID FETCH " + range(2 * batch + 1, last) + bodyItems);
    for (int uid = 2 * batch + 1; uid <= last; ++uid)
        sendMail(server, uid);
    server.sendLine("S7 OK").sendLine("S8 OK").sendLine("S9 OK").expectLine("S10 LOGOUT").sendLine("S10 OK");
    server.start();
    TestAccount<ImapServer> account(events);
    pointAccountAt(account, server);
    check(account);
    EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
    EXPECT_EQ(account.getMailList().count(), last);
    ASSERT_TRUE(server.waitFinished(5s));
    EXPECT_EQ(server.failures(), QStringList());
}

// A connection broken in the middle of a batch keeps the mails that came whole,
// and the next check fetches the others.
TEST_F(AccountAgainstFakeServer, BrokenBatchKeepsWhatCameAndLeavesTheRestForTheNextCheck)
{
    FakeServer server;
    int tag = 1;
    // Mails 5 and 6 arrive whole. For mail 7 a header of 19 bytes is announced but only 17 are
    // sent before the connection closes, so it must be dropped, and mail 8 never starts. The
    // script then waits for the next connection.
    imapCheckStart(server, tag, true, stateOf(5, 8), 4).expectLine("S7 UID FETCH 5:8" + bodyItems);
    sendMail(server, 5);
    sendMail(server, 6)
        .sendLine("* 3 FETCH (UID 7 BODY[HEADER] {19}")
        .send("Subject: mail 7\r\n")
        .closeConnection()
        .acceptNext();
    tag = 9; // S8 went with the logout on the broken connection
    // All four mails are listed again, but only 7 and 8 are requested, which shows that the mails
    // kept from the broken batch are not fetched twice. They are answered in reverse order to
    // check that the list is still sorted by UID.
    imapCheckStart(server, tag, false, stateOf(5, 8), 4).expectLine("S14 UID FETCH 7:8" + bodyItems);
    sendMail(server, 8);
    sendMail(server, 7).sendLine("S14 OK").expectLine("S15 LOGOUT").sendLine("S15 OK");
    server.start();
    TestAccount<ImapServer> account(events);
    pointAccountAt(account, server);
    check(account);
    EXPECT_EQ(account.getErrorState(), -1);
    ASSERT_EQ(uidsOf(account), QStringList({"5", "6"}));
    for (Mail *mail : mailsOf(account))
        EXPECT_TRUE(isCached(mail)) << mail->getUid().toStdString();
    // Uses the same account object, so the error state of the first check must also be cleared by
    // a successful one.
    check(account);
    EXPECT_EQ(account.getErrorState(), 0) << server.failures().join(u'\n').toStdString();
    ASSERT_EQ(uidsOf(account), QStringList({"5", "6", "7", "8"}));
    EXPECT_EQ(mailsOf(account).at(2)->getSubject(), "mail 7");
    EXPECT_EQ(mailsOf(account).at(3)->getSubject(), "mail 8");
    ASSERT_TRUE(server.waitFinished(5s));
    EXPECT_EQ(server.failures(), QStringList());
}

// Mails kept waiting for one sent before them hold no more than the sizes the
// server listed for them (and one mail's fetch): a server sending more ends the check.
TEST_F(AccountAgainstFakeServer, MailsKeptWaitingHoldNoMoreThanTheirListedSizes)
{
    // Each header is 614,426 bytes, while stateOf() lists every mail with 100 bytes. Two of them
    // come to over 1.2 million bytes held back.
    const QByteArray header = "Subject: big\r\nX-Fill: " + QByteArray(600 * 1024, 'x') + "\r\n\r\n";
    FakeServer server;
    int tag = 1;
    imapCheckStart(server, tag, true, stateOf(5, 7), 3).expectLine("S7 UID FETCH 5:7" + bodyItems);
    // Mail 5, the first in the batch, is never sent, so 7 and 6 have to wait for it. Sending it
    // would let the mails be passed on and the limit would not be reached.
    for (const QByteArray uid : {"7", "6"}) {
        server.sendLine("* 1 FETCH (UID " + uid + " BODY[HEADER] {" + QByteArray::number(header.size()) + '}')
            .send(header)
            .sendLine(" BODY[TEXT]<0> \"\")");
    }
    server.stall();
    server.start();
    TestAccount<ImapServer> account(events);
    pointAccountAt(account, server);
    check(account);
    EXPECT_EQ(account.getErrorState(), -1);
    EXPECT_TRUE(account.getStatusText().startsWith(u"The server sent ")) << account.getStatusText().toStdString();
    // Although 7 and 6 arrived complete, neither is added ahead of the missing mail 5.
    EXPECT_EQ(account.getMailList().count(), 0);
    EXPECT_FALSE(account.getClient()->sock().isConnected());
}

// A batch's reply is bounded by as many single mails' replies, in lines too.
TEST_F(AccountAgainstFakeServer, BatchReplyFloodEndsTheCheck)
{
    FakeServer server;
    int tag = 1;
    imapCheckStart(server, tag, true, stateOf(5, 6), 2).expectLine("S7 UID FETCH 5:6" + bodyItems);
    sendMail(server, 5);
    // Two mails are requested, so the limit is twice linesPerMail, 2000 lines according to the
    // expected message. The lines of mail 5 have used up part of it already, so this many filler
    // lines must go past it.
    for (int i = 0; i < 2 * ImapFetchStream::linesPerMail; ++i)
        server.sendLine("* 1 FETCH (FLAGS ())");
    server.stall();
    server.start();
    TestAccount<ImapServer> account(events);
    pointAccountAt(account, server);
    check(account);
    EXPECT_EQ(account.getErrorState(), -1);
    EXPECT_EQ(account.getStatusText(), "The server's reply ran past the 2000 lines this command can produce.");
    // Mail 5 was complete and first in order before the flood began, so it stays even though the
    // check fails.
    EXPECT_EQ(uidsOf(account), QStringList({"5"}));
    EXPECT_FALSE(account.getClient()->sock().isConnected());
}

TEST_F(AccountAgainstFakeServer, Pop3UniqueIdsOutsideTheProtocolsFormGiveNoMail)
{
    // POP3 allows unique ids of 1 to 70 characters from 0x21 to 0x7E. This one is a single
    // character too long, and the id of message 3 contains 0x7F, just outside the range.
    const QByteArray tooLong(71, 'u');
    FakeServer server;
    // The refused CAPA must not end the check: without STLS being asked for, the client goes on to
    // a plain USER and PASS login.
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
    // Only messages 1 and 4 are asked for, by their original numbers. A client that renumbered the
    // valid ids would ask for message 2 instead of 4 and fail the script.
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
