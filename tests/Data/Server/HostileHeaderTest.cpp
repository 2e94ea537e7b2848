// IMAP and POP3 servers that send headers of 50 MB, and an IMAP server that
// sends a whole message of millions of short lines: what a check keeps of
// them, and the memory it needs to get there.
#include "AccountTestSupport.h"

#include "Accounts/HeaderCap.h"
#include "Accounts/ImapServer.h"
#include "Accounts/MessageCap.h"
#include "Accounts/Pop3Server.h"
#include "support/FakeServer.h"

#include <QFile>

#include <iostream>

using namespace std::chrono_literals;

namespace {

// A field of /proc/self/status in megabytes; -1 when it cannot be read.
double statusMegabytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Starts the peak resident size (VmHWM) afresh from the present size.
bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer keeps up to 256 MB of freed memory in quarantine.
constexpr double growthLimitMegabytes = 400;
#else
constexpr double growthLimitMegabytes = 64;
#endif

constexpr int hostileMails = 6;
constexpr qsizetype hostileLineBytes = qsizetype(50) << 20;

// A whole message of one-letter lines: each line is three bytes on the wire.
constexpr qsizetype shortLinesMessageBytes = qsizetype(16) << 20;
#if defined(__SANITIZE_ADDRESS__)
constexpr double shortLinesLimitMegabytes = 400; // the quarantine again
#else
constexpr double shortLinesLimitMegabytes = 200;
#endif

// A whole message past the cap: one line longer than the socket's line limit
// (16 MiB), and as much again.
constexpr qsizetype overCapLineBytes = qsizetype(20) << 20;
constexpr qsizetype overCapMessageBytes = MessageCap::keptBytes + (qsizetype(8) << 20);
#if defined(__SANITIZE_ADDRESS__)
constexpr double overCapLimitMegabytes = 1200; // the quarantine, and its shadow
#else
constexpr double overCapLimitMegabytes = 600;
#endif

// A message of `bytes` bytes or a little more: a header, one line of
// overCapLineBytes, then lines of a thousand bytes.
QByteArray overCapMessage(qsizetype bytes)
{
    QByteArray message = "Subject: over the cap\r\n\r\nfirst\r\n" + QByteArray(overCapLineBytes, 'x') + "\r\n";
    message.reserve(bytes + 80);
    const QByteArray line = QByteArray(998, 'y') + "\r\n";
    while (message.size() < bytes)
        message += line;
    return message;
}

// The mail kept what the cap allows, whole lines, with the mark in its header.
void expectCutAtTheCap(Mail *mail)
{
    EXPECT_EQ(mail->getSubject(), QStringLiteral("over the cap"));
    QList<QByteArray> header;
    mail->getHeader().copyTo(header);
    EXPECT_TRUE(header.contains(MessageCap::markLine())) << header.join('|').left(300).toStdString();
    const ByteLines &source = mail->getSource();
    qint64 kept = 0;
    for (int i = 0; i < source.count(); ++i)
        kept += source.get(i).size() + 2;
    EXPECT_LE(kept, MessageCap::keptBytes + 64);
    EXPECT_GT(kept, MessageCap::keptBytes - 1000) << "cut back by less than a line";
    EXPECT_EQ(source.get(source.count() - 1), QByteArray(998, 'y')) << "whole lines only";
    QStringList body;
    mail->getBody().copyTo(body);
    EXPECT_TRUE(body.value(0).startsWith(u"first")) << body.value(0).left(100).toStdString();
}

// The IMAP dialogue up to a check's state fetch, for a mailbox of one message
// of `size` bytes with unique id 1; the next command is S7.
void scriptImapCheckOfOneMessage(FakeServer &server, const QByteArray &size)
{
    server.sendLine("* OK ready").expectLine("S1 CAPABILITY").sendLine("* CAPABILITY IMAP4rev1").sendLine("S1 OK");
    server.expectLine("S2 LOGIN \"user\" \"secret\"").sendLine("S2 OK");
    server.expectLine("S3 LIST \"\" *").sendLine("* LIST () \"/\" INBOX").sendLine("S3 OK");
    server.expectLine("S4 SELECT \"INBOX\"").sendLine("* 1 EXISTS").sendLine("S4 OK");
    server.expectLine("S5 STATUS \"INBOX\" (UNSEEN)").sendLine("* STATUS INBOX (UNSEEN 1)").sendLine("S5 OK");
    server.expectLine("S6 UID FETCH 1:* (FLAGS INTERNALDATE RFC822.SIZE)")
        .sendLine("* 1 FETCH (UID 1 FLAGS () RFC822.SIZE " + size + ")")
        .sendLine("S6 OK");
}

} // namespace

class HostileHeader : public AccountFixture
{
protected:
    template <typename Account>
    void pointAt(Account &account, const FakeServer &server)
    {
        account.setLogin(QStringLiteral("127.0.0.1"), QStringLiteral("user"), QStringLiteral("secret"));
        account.setPort(server.port());
        account.setSecurity(false, false, false, false, true);
        account.setIntervals(5, 3);
    }

    // Checks the account, whose one mail is asked for whole, then what it kept
    // of the message past the cap and the memory it took.
    template <typename Account>
    void checkAndExpectTheMessageCut(Account &account, const char *protocol, qsizetype messageBytes)
    {
        const double before = statusMegabytes("VmRSS:");
        ASSERT_GT(before, 0);
        ASSERT_TRUE(resetPeakMemory());
        check(account);
        const double growth = statusMegabytes("VmHWM:") - before;
        RecordProperty("peak_growth_MB", int(growth));
        std::cout << "a whole message of " << messageBytes / (1024 * 1024) << " MB over " << protocol
                  << ": peak growth " << growth << " MB\n";

        EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
        EXPECT_TRUE(queryLog(account).contains(QStringLiteral("$ mail 1 cut at %1 bytes").arg(MessageCap::keptBytes)));
        ASSERT_EQ(mailsOf(account).size(), 1);
        expectCutAtTheCap(mailsOf(account).first());
        EXPECT_LT(growth, overCapLimitMegabytes) << "a message past the cap took " << growth << " MB";
    }

    // Checks the account, then what it kept of the six mails and the memory it took.
    template <typename Account>
    void checkAndExpectCutMails(Account &account)
    {
        const double before = statusMegabytes("VmRSS:");
        ASSERT_GT(before, 0);
        ASSERT_TRUE(resetPeakMemory());
        check(account);
        const double growth = statusMegabytes("VmHWM:") - before;
        RecordProperty("peak_growth_MB", int(growth));

        EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
        ASSERT_EQ(uidsOf(account), QStringList({"1", "2", "3", "4", "5", "6"}));
        EXPECT_LT(growth, growthLimitMegabytes) << "six hostile headers took " << growth << " MB";
        for (Mail *mail : mailsOf(account)) {
            const QString uid = mail->getUid();
            EXPECT_EQ(mail->getSubject(), QStringLiteral("hostile ") + uid);
            QList<QByteArray> header;
            mail->getHeader().copyTo(header);
            EXPECT_TRUE(header.contains(QByteArrayLiteral("X-Velmorant-Header-Cut: kept 1048576 bytes")))
                << header.join('|').left(200).toStdString();
            qint64 kept = 0;
            for (const QByteArray &line : header)
                kept += line.size();
            EXPECT_LE(kept, HeaderCap::keptBytes);
            QStringList body;
            mail->getBody().copyTo(body);
            EXPECT_TRUE(body.join(u' ').contains(u"body")) << body.join(u'|').left(300).toStdString();
        }
    }
};

TEST_F(HostileHeader, SixFiftyMegabyteHeaderLinesAreCutAtTheCapWithinAFixedMemoryLimit)
{
    // One buffer for all six answers: the server's copy is not the client's memory.
    const QByteArray longLine = "X-Long: " + QByteArray(hostileLineBytes, 'a') + "\r\n\r\n";

    FakeServer server;
    server.sendLine("* OK ready").expectLine("S1 CAPABILITY").sendLine("* CAPABILITY IMAP4rev1").sendLine("S1 OK");
    server.expectLine("S2 LOGIN \"user\" \"secret\"").sendLine("S2 OK");
    server.expectLine("S3 LIST \"\" *").sendLine("* LIST () \"/\" INBOX").sendLine("S3 OK");
    server.expectLine("S4 SELECT \"INBOX\"").sendLine("* 6 EXISTS").sendLine("S4 OK");
    server.expectLine("S5 STATUS \"INBOX\" (UNSEEN)").sendLine("* STATUS INBOX (UNSEEN 6)").sendLine("S5 OK");
    server.expectLine("S6 UID FETCH 1:* (FLAGS INTERNALDATE RFC822.SIZE)");
    for (int uid = 1; uid <= hostileMails; ++uid)
        server.sendLine("* " + QByteArray::number(uid) + " FETCH (UID " + QByteArray::number(uid)
                        + " FLAGS () RFC822.SIZE 60)");
    server.sendLine("S6 OK");
    // All in one command: each header is cut at the cap however many come in one reply.
    server.expectLine("S7 UID FETCH 1:" + QByteArray::number(hostileMails)
                      + " (BODY.PEEK[HEADER] BODY.PEEK[TEXT]<0.10240>)");
    for (int uid = 1; uid <= hostileMails; ++uid) {
        const QByteArray id = QByteArray::number(uid);
        const QByteArray subject = "Subject: hostile " + id + "\r\n";
        server
            .sendLine("* " + id + " FETCH (UID " + id + " BODY[HEADER] {"
                      + QByteArray::number(subject.size() + longLine.size()) + '}')
            .send(subject)
            .send(longLine)
            .sendLine(" BODY[TEXT]<0> {6}")
            .send("body\r\n")
            .sendLine(")");
    }
    server.sendLine("S7 OK").expectLine("S8 LOGOUT").sendLine("S8 OK");
    server.start();

    TestAccount<ImapServer> account(events);
    pointAt(account, server);
    checkAndExpectCutMails(account);
    ASSERT_TRUE(server.waitFinished(60s));
    EXPECT_EQ(server.failures(), QStringList());
}

// POP3 reads a message as lines: a header line longer than the socket's line
// limit is read on, its bytes past the cap dropped as they arrive.
TEST_F(HostileHeader, SixFiftyMegabyteHeaderLinesOverPop3AreCutAtTheCapWithinAFixedMemoryLimit)
{
    const QByteArray longLine = "X-Long: " + QByteArray(hostileLineBytes, 'a') + "\r\n";

    FakeServer server;
    server.sendLine("+OK ready").expectLine("CAPA").sendLine("-ERR no");
    server.expectLine("USER user").sendLine("+OK").expectLine("PASS secret").sendLine("+OK");
    server.expectLine("STAT").sendLine("+OK 6 360000000").expectLine("STAT").sendLine("+OK 6 360000000");
    server.expectLine("UIDL").sendLine("+OK");
    for (int n = 1; n <= hostileMails; ++n)
        server.sendLine(QByteArray::number(n) + ' ' + QByteArray::number(n));
    server.sendLine(".");
    for (int n = 1; n <= hostileMails; ++n) {
        const QByteArray number = QByteArray::number(n);
        server.expectLine("LIST " + number)
            .sendLine("+OK " + number + " 60000000")
            .readLine() // TOP with the configured line count
            .sendLine("+OK")
            .send("Subject: hostile " + number + "\r\n")
            .send(longLine)
            .sendLine("")
            .sendLine("body")
            .sendLine(".");
    }
    server.expectLine("QUIT").sendLine("+OK bye");
    server.start();

    TestAccount<Pop3Server> account(events);
    pointAt(account, server);
    checkAndExpectCutMails(account);
    ASSERT_TRUE(server.waitFinished(60s));
    EXPECT_EQ(server.failures(), QStringList());
}

// The cut itself: whole lines within the cap, the mark, the end of the block.
TEST(HeaderCap, CutsBackToTheLastLineEndWithinTheCapAndMarksTheMail)
{
    const QByteArray first = "Subject: s\r\n";
    QByteArray header = first + QByteArray(HeaderCap::keptBytes, 'x');
    ASSERT_TRUE(HeaderCap::cut(header));
    EXPECT_EQ(header, first + "X-Velmorant-Header-Cut: kept 1048576 bytes\r\n\r\n");

    QByteArray within = QByteArray(HeaderCap::keptBytes - 4, 'y') + "\r\n\r\n";
    const QByteArray unchanged = within;
    EXPECT_FALSE(HeaderCap::cut(within)) << "a header of exactly the cap is kept whole";
    EXPECT_EQ(within, unchanged);

    QByteArray lines;
    while (lines.size() <= HeaderCap::keptBytes)
        lines += "A: b\n";
    ASSERT_TRUE(HeaderCap::cut(lines));
    EXPECT_TRUE(lines.startsWith("A: b\nA: b\n"));
    EXPECT_TRUE(lines.endsWith("A: b\nX-Velmorant-Header-Cut: kept 1048576 bytes\r\n\r\n"));
    EXPECT_LE(lines.size(), HeaderCap::keptBytes + 64);
}

// A message is kept as lines; held one heap block per line, 16 MB of one-letter
// lines took gigabytes. The check keeps the whole message (source, header and
// body, and its cache file) within a small multiple of its bytes.
TEST_F(HostileHeader, AWholeMessageOfMillionsOfShortLinesIsKeptWithinAFixedMemoryLimit)
{
    const QByteArray header = "Subject: short lines\r\n\r\n";
    QByteArray message = header;
    message.reserve(shortLinesMessageBytes + header.size());
    while (message.size() < shortLinesMessageBytes)
        message += "a\r\n";
    const qsizetype lines = (message.size() - header.size()) / 3;
    const QByteArray size = QByteArray::number(message.size());

    FakeServer server;
    scriptImapCheckOfOneMessage(server, size);
    server.expectLine("S7 UID FETCH 1 (BODY.PEEK[HEADER] BODY.PEEK[TEXT]<0.10240>)")
        .sendLine("* 1 FETCH (UID 1 BODY[HEADER] {" + QByteArray::number(header.size()) + '}')
        .send(header)
        .sendLine(" BODY[TEXT]<0> {6}")
        .send("a\r\na\r\n")
        .sendLine(")")
        .sendLine("S7 OK");
    server.expectLine("S8 UID FETCH 1 (BODY.PEEK[])")
        .sendLine("* 1 FETCH (UID 1 BODY[] {" + size + '}')
        .send(message)
        .sendLine(")")
        .sendLine("S8 OK");
    server.expectLine("S9 LOGOUT").sendLine("S9 OK");
    server.start();

    TestAccount<ImapServer> account(events);
    pointAt(account, server);
    account.getRetrieveQueue().push(QStringLiteral("1"));
    const double before = statusMegabytes("VmRSS:");
    ASSERT_GT(before, 0);
    ASSERT_TRUE(resetPeakMemory());
    check(account);
    const double growth = statusMegabytes("VmHWM:") - before;
    RecordProperty("peak_growth_MB", int(growth));
    std::cout << "a whole message of " << lines << " short lines (" << message.size() / (1024 * 1024)
              << " MB): peak growth " << growth << " MB\n";

    EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
    ASSERT_EQ(uidsOf(account), QStringList({"1"}));
    Mail *mail = mailsOf(account).first();
    EXPECT_EQ(mail->getSubject(), QStringLiteral("short lines"));
    EXPECT_EQ(mail->getSource().count(), lines + 2) << "the whole message";
    EXPECT_EQ(mail->getSource().get(int(lines + 1)), "a");
    EXPECT_EQ(mail->getBody().count(), lines);
    EXPECT_EQ(mail->getBody().get(int(lines - 1)), QStringLiteral("a "));
    EXPECT_TRUE(isCached(mail));
    EXPECT_LT(growth, shortLinesLimitMegabytes) << "16 MB of short lines took " << growth << " MB";
    ASSERT_TRUE(server.waitFinished(60s));
    EXPECT_EQ(server.failures(), QStringList());
}

// What a whole-message fetch keeps: the cut and its mark.
TEST(MessageCap, CutsBackToTheLastLineEndWithinTheCapAndMarksTheHeader)
{
    const QByteArray mark = MessageCap::markLine() + "\r\n";
    struct Case
    {
        const char *name;
        QByteArray header; // what comes before the body lines
        QByteArray expectedHeader;
    } cases[] = {
        {"CR LF", "Subject: s\r\n\r\n", "Subject: s\r\n" + mark + "\r\n"},
        {"LF", "Subject: s\n\n", "Subject: s\n" + mark + "\n"},
        {"no header", "\r\n", mark + "\r\n"},
    };
    for (const Case &entry : cases) {
        QByteArray message = entry.header + QByteArray("0123456789\r\n").repeated(MessageCap::keptBytes / 12 + 1);
        ASSERT_TRUE(MessageCap::cut(message)) << entry.name;
        EXPECT_TRUE(message.startsWith(entry.expectedHeader + "0123456789\r\n")) << entry.name;
        EXPECT_TRUE(message.endsWith("\n0123456789\r\n")) << entry.name;
        EXPECT_LE(message.size(), MessageCap::keptBytes + mark.size()) << entry.name;
    }

    QByteArray allHeader = "Subject: s\r\n" + QByteArray(MessageCap::keptBytes, 'h');
    ASSERT_TRUE(MessageCap::cut(allHeader));
    EXPECT_EQ(allHeader, "Subject: s\r\n" + mark + "\r\n") << "the mark ends a header that is all there is";

    QByteArray within = "Subject: s\r\n\r\n" + QByteArray(MessageCap::keptBytes - 16, 'b') + "\r\n";
    ASSERT_EQ(within.size(), MessageCap::keptBytes);
    const QByteArray unchanged = within;
    EXPECT_FALSE(MessageCap::cut(within)) << "a message of exactly the cap is kept whole";
    EXPECT_EQ(within, unchanged);
}

// "Retrieve full mail(s)" of a message past the cap: the rest is read and
// dropped as it comes, the mail is marked, and the check goes on.
TEST_F(HostileHeader, AWholeMessagePastTheCapIsCutAndTheCheckGoesOn)
{
    const QByteArray message = overCapMessage(overCapMessageBytes);
    const QByteArray size = QByteArray::number(message.size());

    FakeServer server;
    scriptImapCheckOfOneMessage(server, size);
    server.expectLine("S7 UID FETCH 1 (BODY.PEEK[])")
        .sendLine("* 1 FETCH (UID 1 BODY[] {" + size + '}')
        .send(message)
        .sendLine(")")
        .sendLine("S7 OK");
    server.expectLine("S8 LOGOUT").sendLine("S8 OK");
    server.start();

    // A cached mail, asked for whole.
    TestAccount<ImapServer> account(events);
    pointAt(account, server);
    Mail *cached = account.getMailList().createMail();
    cached->setUid(QStringLiteral("1"));
    account.getMailList().append(cached);
    account.getRetrieveQueue().push(QStringLiteral("1"));
    checkAndExpectTheMessageCut(account, "IMAP", message.size());
    ASSERT_TRUE(server.waitFinished(60s));
    EXPECT_EQ(server.failures(), QStringList());
}

// POP3 reads a message as lines: a body line longer than the socket's line
// limit and a header of more lines than a reply may hold, in the new mail's
// TOP and in its RETR, no longer fail the check; RETR keeps a whole message
// only up to the cap.
TEST_F(HostileHeader, Pop3LongBodyLinesManyHeaderLinesAndAMessagePastTheCapAreReadOn)
{
    const QByteArray message = overCapMessage(overCapMessageBytes);
    const QByteArray size = QByteArray::number(message.size());
    QByteArray manyShortFields;
    for (int i = 0; i < 250000; ++i)
        manyShortFields += "X: y\r\n";
    // The empty line, "first" and the long line.
    const qsizetype bodyFrom = message.indexOf("\r\n\r\n") + 2;
    const QByteArray topText = message.mid(bodyFrom, message.indexOf("\r\nyyy") + 2 - bodyFrom);

    FakeServer server;
    server.sendLine("+OK ready").expectLine("CAPA").sendLine("-ERR no");
    server.expectLine("USER user").sendLine("+OK").expectLine("PASS secret").sendLine("+OK");
    server.expectLine("STAT").sendLine("+OK 1 " + size).expectLine("STAT").sendLine("+OK 1 " + size);
    server.expectLine("UIDL").sendLine("+OK").sendLine("1 a1").sendLine(".");
    server.expectLine("LIST 1")
        .sendLine("+OK 1 " + size)
        .readLine() // TOP with the configured line count
        .sendLine("+OK")
        .send("Subject: over the cap\r\n")
        .send(manyShortFields)
        .send(topText)
        .sendLine(".");
    server.expectLine("RETR 1").sendLine("+OK").send(message).sendLine(".");
    server.expectLine("QUIT").sendLine("+OK bye");
    server.start();

    TestAccount<Pop3Server> account(events);
    pointAt(account, server);
    account.getRetrieveQueue().push(QStringLiteral("a1"));
    checkAndExpectTheMessageCut(account, "POP3", message.size());
    ASSERT_TRUE(server.waitFinished(60s));
    EXPECT_EQ(server.failures(), QStringList());
}
