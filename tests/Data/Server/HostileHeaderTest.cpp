// IMAP and POP3 servers that send headers of 50 MB, and an IMAP server that
// sends a whole message of millions of short lines: what a check keeps of
// them, and the memory it needs to get there.
#include "AccountTestSupport.h"

#include "Accounts/HeaderCap.h"
#include "Accounts/ImapServer.h"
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
    server.sendLine("* OK ready").expectLine("S1 CAPABILITY").sendLine("* CAPABILITY IMAP4rev1").sendLine("S1 OK");
    server.expectLine("S2 LOGIN \"user\" \"secret\"").sendLine("S2 OK");
    server.expectLine("S3 LIST \"\" *").sendLine("* LIST () \"/\" INBOX").sendLine("S3 OK");
    server.expectLine("S4 SELECT \"INBOX\"").sendLine("* 1 EXISTS").sendLine("S4 OK");
    server.expectLine("S5 STATUS \"INBOX\" (UNSEEN)").sendLine("* STATUS INBOX (UNSEEN 1)").sendLine("S5 OK");
    server.expectLine("S6 UID FETCH 1:* (FLAGS INTERNALDATE RFC822.SIZE)")
        .sendLine("* 1 FETCH (UID 1 FLAGS () RFC822.SIZE " + size + ")")
        .sendLine("S6 OK");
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
