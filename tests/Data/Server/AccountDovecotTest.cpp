// POP3 and IMAP accounts created in code, checked end to end against the
// Dovecot test peer: new mail is fetched, parsed into the mail list and kept.
#include "AccountTestSupport.h"
#include "PeerMailbox.h"

#include "Accounts/ImapFetchStream.h"
#include "Accounts/ImapSend.h"
#include "Accounts/ImapServer.h"
#include "Accounts/MailboxValidity.h"
#include "Accounts/Pop3Server.h"
#include "Accounts/Servers.h"
#include "Platform/ByteText.h"
#include "Platform/DateTime.h"

#include <QDateTime>
#include <QDir>

namespace {

// Gives an account the login, port and security of a peer mailbox; a template, so that it serves
// the POP3 and the IMAP accounts alike. The port variable and the TLS switches belong together:
// the callers pass implicitTls with POP3S_PORT or IMAPS_PORT, and startTls with the plain ports,
// where the connection is upgraded after it is made.
template <typename Account>
void pointAccountAt(Account &account, const PeerMailbox &box, const char *portVariable, bool implicitTls = false,
                    bool startTls = false)
{
    account.setLogin(QStringLiteral("localhost"), box.user, box.password);
    account.setPort(TestPeers::port(portVariable));
    account.setSecurity(implicitTls, startTls, false, false, false);
    account.setIntervals(5, 3);
}

// Gives null when the list holds no such mail, which the deletion test relies on. The tests that
// use the result at once check the list's count or uids beforehand.
Mail *mailWithUid(BasePropertyServer &account, const QString &uid) { return account.getMailList().findByUid(uid); }

// The mailbox "Box" of a peer user, which a test deletes and creates again
// (it gets a new UIDVALIDITY each time) and fills as a maildir of its own.
class RecreatableFolder
{
public:
    // Works over a connection of its own, so that the folder can change behind the back of the
    // account under test.
    explicit RecreatableFolder(const PeerMailbox &box) : m_folder(box)
    {
        pointAtDovecot(m_client, "IMAP_PORT", box.user, box.password);
        // The maildir layout keeps a subfolder as a directory with a leading dot inside the user's
        // maildir. With this path deliver() fills "Box" and leaves the inbox alone.
        m_folder.maildir = box.maildir + QStringLiteral("/.Box");
    }

    // Creates the folder anew (deleting it first when it exists) with `count`
    // messages from the template index `start` on; gives its UIDVALIDITY.
    quint32 recreate(int count, int start)
    {
        // Logs in at the first call and keeps the connection for later ones. A result of 0 means
        // failure, which cannot be mistaken for a real value because IMAP allows no UIDVALIDITY of
        // 0.
        if (!m_client.authDone() && !m_client.login())
            return 0;
        m_client.closeFolder(); // a selected mailbox is not deleted
        // The result is ignored because at the first call there is no folder to delete. Creating
        // the folder has to succeed, though, or the messages would have no mailbox to go to.
        m_client.deleteFolder(QStringLiteral("Box"));
        if (!m_client.createFolder(QStringLiteral("Box")))
            return 0;
        m_folder.deliver(count, {QStringLiteral("--start"), QString::number(start)});
        // The folder is selected after the delivery, and UIDVALIDITY is taken from that selection.
        // Read-only access leaves the flags of the new messages as they are.
        return m_client.selectROFolder(QStringLiteral("Box")) ? m_client.selectedUIDvalidity() : 0;
    }

    // The numbers of the folder's messages that carry \Seen.
    QStringList seenMessages()
    {
        QStringList seen;
        // The folder is selected again before each message, so the count is current and the loop
        // ends when a selection fails. Numbers start at 1, as IMAP message numbers do.
        for (int number = 1; m_client.selectROFolder(QStringLiteral("Box")) && number <= m_client.selectedCount();
             ++number) {
            QString flags;
            // The flags are compared in upper case, although the tests store the flag as \Seen.
            if (m_client.getFlagsMess(quint32(number), flags) && flags.contains(u"\\SEEN"))
                seen << QString::number(number);
        }
        return seen;
    }
    // A failed selection gives -1, which keeps it apart from an empty folder's 0.
    int messageCount() { return m_client.selectROFolder(QStringLiteral("Box")) ? m_client.selectedCount() : -1; }

private:
    PeerMailbox m_folder;
    TIMAPSend m_client;
};

// The cached mails of an account read back as at a start: the account's list
// filled from its folder of the cache.
void loadCachedMails(BasePropertyServer &account, const QString &dataFolder)
{
    // Returns void because ASSERT_TRUE needs that. A failed load ends this helper but not the
    // calling test, so callers check the uids of the list afterwards.
    const QString folder = MailStore::getServerFolder(dataFolder, &account);
    // QDir::Files without QDir::Hidden leaves out dot files, so the .uidvalidity file kept beside
    // the mails is not loaded as a mail.
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        Mail *mail = account.getMailList().createMail();
        ASSERT_TRUE(MailStore::load(dataFolder, MailStore::joinPath(folder, name), mail)) << name.toStdString();
        account.getMailList().append(mail);
    }
}

// An account id of its own for the tests that start the program again.
constexpr qint32 restartedAccountId = 4711;

// The files of the folder, with their times set far back, so that a write shows.
const QDateTime longAgo(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// ReadWrite opens a file without truncating it, so the cached mails keep their content and just
// their time changes. Call it when no account object is left that could still write to the folder.
void ageFiles(const QString &folder)
{
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
}

// The files of the folder written since ageFiles.
QStringList writtenFiles(const QString &folder)
{
    // A file rewritten with the same content counts as written, and so does a new file. A deleted
    // file does not show here, so a test that cares about deletion has to look at the list of
    // files itself.
    QStringList written;
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        if (file.lastModified() != longAgo)
            written << file.fileName();
    return written;
}

} // namespace

// Adds nothing to the shared fixture; the name of its own keeps the POP3 tests in a separate
// suite.
class Pop3AccountDovecot : public AccountFixture
{};

// Follows new mail over a plain connection upgraded to TLS: fetched, parsed, stored in the cache
// and dropped from memory. The second check sees the same 13 messages on the server and must
// neither add them again nor count them as new.
TEST_F(Pop3AccountDovecot, ChecksNewMailIntoTheMailList)
{
    const PeerMailbox box = PeerMailbox::create();
    box.deliver(13);
    TestAccount<Pop3Server> account(events);
    pointAccountAt(account, box, "POP3_PORT", false, true);
    check(account);

    EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
    ASSERT_EQ(account.getMailList().count(), 13);
    EXPECT_EQ(account.getNewCount(), 13);
    EXPECT_EQ(account.getStatusText(), "13 mails");
    EXPECT_TRUE(account.getTlsInfo().startsWith(u"TLS Version: TLSv1.3")) << account.getTlsInfo().toStdString();
    // At least 500 bytes a message on average, so more than 6,500 for the 13. The exact size
    // depends on the templates and is not tested.
    EXPECT_GT(account.getMailboxSize(), 13 * 500);
    const Mail *first = account.getMailList().get(0);
    EXPECT_EQ(first->getSubject(), "Plain ASCII message #0");
    EXPECT_EQ(first->getNumber(), 1);
    EXPECT_FALSE(first->isRead());
    EXPECT_GT(first->getReceivedDate(), 0);
    // An encoded subject with characters inside and outside Latin-1 shows that the header was
    // decoded and not just copied.
    EXPECT_EQ(account.getMailList().get(2)->getSubject(),
              QStringLiteral(u"\u00dcn\u00efc\u00f6d\u00e9 Gr\u00fc\u00dfe \u2713 #2"));
    for (const Mail *mail : mailsOf(account)) {
        EXPECT_TRUE(mail->isStored() && isCached(mail)) << mail->getUid().toStdString();
        EXPECT_TRUE(mail->isSwappedOut()) << "dropped from memory once stored";
    }
    // The text comes back from the cache once it has been dropped.
    account.getMailList().swapOut();
    EXPECT_TRUE(account.getMailList().get(0)->getBody().get(0).startsWith(u"Hello Alice,"));

    check(account);
    EXPECT_EQ(account.getMailList().count(), 13);
    EXPECT_EQ(account.getNewCount(), 0) << "a mail is new for one check only";
}

TEST_F(Pop3AccountDovecot, RejectedApopReconnectsWithinTheCheck)
{
    // bob's password is stored hashed: APOP is rejected, and USER/PASS follows
    // on a new connection.
    TestAccount<Pop3Server> account(events);
    // Uses the fixed peer user bob instead of a new mailbox, because the test depends on how that
    // user's password is stored.
    account.setLogin(QStringLiteral("localhost"), QStringLiteral("bob"), TestPeers::value("BOB_PASS"));
    account.setPort(TestPeers::port("POP3_PORT"));
    account.setSecurity(false, false, false, false, false);
    check(account);
    EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
    const QStringList log = events.log();
    // One check reports its end once, even though it used two connections.
    EXPECT_EQ(log.count(QStringLiteral("finished")), 1);
    const qsizetype working = log.indexOf(QStringLiteral("status Fetching status"));
    // indexOf() gives -1 for a missing entry, which would count as earlier than any end, so the
    // test asks first that the status is there at all.
    EXPECT_TRUE(working >= 0 && working < log.indexOf(QStringLiteral("finished")))
        << "the check ends after its work, not at the reconnect: " << log.join(u'|').toStdString();
}

// Marking does nothing on the server by itself: the state is set and the uid queued here, and the
// next check carries out the deletion. The result is looked at from three sides: the mail list,
// the event log and the files of the peer's maildir.
TEST_F(Pop3AccountDovecot, DeletesMarkedMailOnTheServer)
{
    const PeerMailbox box = PeerMailbox::create();
    box.deliver(3);
    TestAccount<Pop3Server> account(events);
    pointAccountAt(account, box, "POP3S_PORT", true);
    check(account);
    ASSERT_EQ(account.getMailList().count(), 3);
    Mail *second = account.getMailList().get(1);
    // Copied now because the check removes the mail from the list; the pointer must not be used
    // after that.
    const QString uid = second->getUid();
    second->setState(MailState::MarkedForDeletion);
    account.getDeleteQueue().push(uid);
    check(account);
    EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
    EXPECT_EQ(mailWithUid(account, uid), nullptr);
    EXPECT_TRUE(events.log().contains(QStringLiteral("removed ") + uid));
    // Three were delivered and one deleted, so two files remain on the server's side.
    EXPECT_EQ(box.fileCount(), 2);
}

TEST_F(Pop3AccountDovecot, WrongPasswordEndsTheCheckWithTheServersReason)
{
    const PeerMailbox box = PeerMailbox::create();
    TestAccount<Pop3Server> account(events);
    pointAccountAt(account, box, "POP3_PORT");
    account.setApop(false);
    // The right password was set with the login, so the failure shows that the session password
    // takes precedence. APOP is switched off above so that the wrong password goes out with the
    // ordinary login and a single refusal ends the check.
    account.setSessionPassword(QStringLiteral("wrong"));
    check(account);
    EXPECT_EQ(account.getErrorState(), -1);
    EXPECT_TRUE(account.getStatusText().contains(u"Server response: -ERR")) << account.getStatusText().toStdString();
    EXPECT_TRUE(queryLog(account).contains(QStringLiteral("! Cannot login! Wrong credentials? [ServerException]")));
    EXPECT_FALSE(account.hasPassword()) << "a session password that failed is forgotten";
}

class ImapAccountDovecot : public AccountFixture
{
protected:
    // A program start: the account made again (the old object is gone), its
    // mail list filled from the cache.
    std::unique_ptr<TestAccount<ImapServer>> startedAgain(qint32 uniqueId)
    {
        // The cache folder is found through the account, so the same unique id leads the new
        // object to the files of the old one. Login and port are not restored: a test that goes on
        // to check the server has to call pointAccountAt() again.
        auto account = std::make_unique<TestAccount<ImapServer>>(events, uniqueId);
        Servers accounts;
        // The collection merely borrows the account. It exists so that loadAll() can fill the mail
        // list, and it is gone when the account is handed to the caller.
        accounts.append(account.get());
        EXPECT_TRUE(MailStore::loadAll(dataFolder(), accounts));
        return account;
    }
};

TEST_F(ImapAccountDovecot, ChecksNewMailWithTheServersReadFlags)
{
    const PeerMailbox box = PeerMailbox::create();
    // Every fourth message from #0 on is delivered as seen: #0, #4, #8 and #12, hence the four
    // read mails counted below.
    box.deliver(13, {QStringLiteral("--seen-every"), QStringLiteral("4")});
    TestAccount<ImapServer> account(events);
    pointAccountAt(account, box, "IMAP_PORT", false, true);
    // Given in lower case on purpose: after the check the account must hold the name as the server
    // lists it.
    account.setFolder(QStringLiteral("inbox"));
    check(account);

    EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
    EXPECT_EQ(account.getFolder(), "INBOX") << "the server's own spelling";
    EXPECT_TRUE(account.getFolderList().contains(QStringLiteral("INBOX")));
    ASSERT_EQ(account.getMailList().count(), 13);
    EXPECT_EQ(account.getNewCount(), 13);
    EXPECT_TRUE(account.getTlsInfo().startsWith(u"TLS Version: ")) << account.getTlsInfo().toStdString();
    int read = 0;
    for (const Mail *mail : mailsOf(account)) {
        read += mail->isRead() ? 1 : 0;
        EXPECT_GT(mail->getReceivedDate(), 0);
        // In a new mailbox uids start at 1 and template numbers at 0, so uid 5 has to carry the
        // subject ending in #4. A header assigned to the wrong mail would break this.
        EXPECT_TRUE(mail->getSubject().endsWith(QStringLiteral("#") + QString::number(mail->getUid().toInt() - 1)))
            << mail->getSubject().toStdString();
    }
    EXPECT_EQ(read, 4);
    for (const Mail *mail : mailsOf(account)) {
        EXPECT_TRUE(mail->isStored() && isCached(mail)) << mail->getUid().toStdString();
        EXPECT_TRUE(mail->isSwappedOut()) << "dropped from memory once stored";
    }
    EXPECT_EQ(account.getMailList().get(0)->getSubject(), "Plain ASCII message #0");

    check(account);
    EXPECT_EQ(account.getNewCount(), 0);
    EXPECT_EQ(account.getMailList().count(), 13);
}

// More new mails than one command asks for, over TLS: the batches go out
// pipelined and every mail gets its own header and text.
TEST_F(ImapAccountDovecot, FetchesManyNewMailsInPipelinedBatches)
{
    const PeerMailbox box = PeerMailbox::create();
    // Two full batches and a remainder, derived from the batch size so that the test still needs
    // several commands when that size changes.
    constexpr int count = 2 * ImapFetchStream::batchMails + 50;
    box.deliver(count);
    TestAccount<ImapServer> account(events);
    pointAccountAt(account, box, "IMAPS_PORT", true);
    check(account);
    EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
    const QList<Mail *> mails = mailsOf(account);
    ASSERT_EQ(mails.size(), count);
    for (int i = 0; i < count; ++i) {
        Mail *mail = mails.at(i);
        // Position, uid and subject are compared together: the mail at index i has uid i + 1 and a
        // subject ending in #i. Answers mixed up between two pipelined batches would break the
        // match even if the total were right.
        EXPECT_EQ(mail->getUid(), QString::number(i + 1));
        EXPECT_TRUE(mail->getSubject().endsWith(QStringLiteral("#") + QString::number(i)))
            << i << ' ' << mail->getSubject().toStdString();
        EXPECT_TRUE(mail->isStored() && isCached(mail)) << i;
    }
    // The second check finds the whole list known and must not fetch it as new again.
    check(account);
    EXPECT_EQ(account.getErrorState(), 0);
    EXPECT_EQ(account.getNewCount(), 0);
    EXPECT_EQ(account.getMailList().count(), count);
}

TEST_F(ImapAccountDovecot, HidesSeenAndOldMessagesButCountsTheirSize)
{
    const PeerMailbox box = PeerMailbox::create();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Messages 0 to 2 are 30 days old, 3 to 5 six days; 0 and 3 are seen.
    box.deliver(3, {QStringLiteral("--base-time"), QString::number(now - 30 * 86400), QStringLiteral("--seen-every"),
                    QStringLiteral("3")});
    box.deliver(3, {QStringLiteral("--start"), QStringLiteral("3"), QStringLiteral("--base-time"),
                    QString::number(now - 6 * 86400), QStringLiteral("--seen-every"), QStringLiteral("3")});

    // The account without filters comes first: it shows that the six messages are there and gives
    // the mailbox size that both filtered accounts have to report as well.
    TestAccount<ImapServer> all(events);
    pointAccountAt(all, box, "IMAPS_PORT", true);
    check(all);
    ASSERT_EQ(all.getMailList().count(), 6);
    const qint64 size = all.getMailboxSize();

    TestAccount<ImapServer> unseenOnly(events);
    pointAccountAt(unseenOnly, box, "IMAPS_PORT", true);
    unseenOnly.setHideSeen(true);
    check(unseenOnly);
    // Messages 0 and 3 are seen and have the uids 1 and 4, so these two are missing.
    EXPECT_EQ(uidsOf(unseenOnly), QStringList({"2", "3", "5", "6"}));
    EXPECT_EQ(unseenOnly.getMailboxSize(), size);

    TestAccount<ImapServer> recent(events);
    pointAccountAt(recent, box, "IMAPS_PORT", true);
    // With a limit of seven days the messages of 30 days ago (uids 1 to 3) are hidden and those of
    // six days ago (uids 4 to 6) stay. The margin of a day keeps the result independent of the
    // time the test takes.
    recent.setHideAgeDays(7);
    check(recent);
    EXPECT_EQ(uidsOf(recent), QStringList({"4", "5", "6"}));
    EXPECT_EQ(recent.getMailboxSize(), size);
}

TEST_F(ImapAccountDovecot, PartialTextEndingInsideACharacterIsParsed)
{
    const PeerMailbox box = PeerMailbox::create();
    box.deliver(1, {QStringLiteral("--start"), QStringLiteral("9")}); // the long UTF-8 message
    // Has to be set before the check, which fetches no more than this much of the long text.
    settings.getCommon()->setMessageKB(2);
    TestAccount<ImapServer> account(events);
    pointAccountAt(account, box, "IMAP_PORT");
    check(account);
    ASSERT_EQ(account.getMailList().count(), 1);
    Mail *mail = account.getMailList().get(0);
    EXPECT_EQ(mail->getSubject(), "Long UTF-8 message #9");
    const ByteLines &source = mail->getSource();
    // Widening makes one character of each byte, so the last byte can be looked at by itself.
    // Decoding as UTF-8 would turn the incomplete character into something else. The euro sign is
    // E2 82 AC, so a text ending in E2 was cut after the first of its three bytes.
    const QString last = ByteText::widen(source.get(source.count() - 1));
    EXPECT_EQ(last.back(), ByteText::widenByte(0xE2)) << "the text stops after the first byte of the euro sign";
    EXPECT_GT(mail->getBody().count(), 0);
}

// The mail is found by its uid, marked and queued, and the next check deletes it. The file count
// shows that the message was really expunged: a message that merely carries the deleted flag would
// still have its file.
TEST_F(ImapAccountDovecot, DeletesAndExpungesMarkedMail)
{
    const PeerMailbox box = PeerMailbox::create();
    box.deliver(3);
    TestAccount<ImapServer> account(events);
    pointAccountAt(account, box, "IMAP_PORT");
    check(account);
    ASSERT_EQ(account.getMailList().count(), 3);
    mailWithUid(account, QStringLiteral("2"))->setState(MailState::MarkedForDeletion);
    account.getDeleteQueue().push(QStringLiteral("2"));
    check(account);
    EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
    EXPECT_EQ(uidsOf(account), QStringList({"1", "3"}));
    EXPECT_EQ(box.fileCount(), 2);
    EXPECT_EQ(account.getStatusText(), "2 mails");
}

// Each of the three messages takes one case: 1 is read in the account alone, 3 is seen on the
// server alone, and 2 is touched by neither side and must stay unread on both.
TEST_F(ImapAccountDovecot, ReadFlagsAreJoinedBothWays)
{
    const PeerMailbox box = PeerMailbox::create();
    box.deliver(3);
    TestAccount<ImapServer> account(events);
    pointAccountAt(account, box, "IMAP_PORT");
    account.setSyncReadStatus(true);
    check(account);
    ASSERT_EQ(account.getMailList().count(), 3);

    // Read here, unseen there; and seen there, unread here.
    mailWithUid(account, QStringLiteral("1"))->setRead(true);
    TIMAPSend other;
    pointAt(other, QStringLiteral("127.0.0.1"), TestPeers::port("IMAP_PORT"), box.user, box.password);
    // From here on the numbers given to this client are uids. The server changes go through a
    // second connection, as if another mail program had made them.
    other.setUid(true);
    ASSERT_TRUE(other.login() && other.selectFolder(QStringLiteral("INBOX")));
    ASSERT_TRUE(other.addFlagsMess(3, QStringLiteral("\\Seen")));
    // Emptied so that "changed 3" can come from the second check alone and not from the first
    // fetch.
    events.clear();
    check(account);

    EXPECT_TRUE(mailWithUid(account, QStringLiteral("3"))->isRead());
    EXPECT_TRUE(events.log().contains(QStringLiteral("changed 3")));
    EXPECT_FALSE(mailWithUid(account, QStringLiteral("2"))->isRead());
    QString flags;
    // Asked over the other connection, so the answer is the server's state and not what the
    // account believes.
    ASSERT_TRUE(other.getFlagsMess(1, flags));
    EXPECT_TRUE(flags.contains(u"\\SEEN")) << flags.toStdString();
    ASSERT_TRUE(other.getFlagsMess(2, flags));
    EXPECT_FALSE(flags.contains(u"\\SEEN")) << "fetching text never marks a message seen";
    other.logout();
}

// A restart must not rewrite the whole cache. The files are aged while no account object exists,
// the cache is loaded again, one message is marked seen elsewhere, and the times then tell which
// files the check wrote.
TEST_F(ImapAccountDovecot, AStartsFirstCheckWritesOnlyTheFilesThatChange)
{
    const PeerMailbox box = PeerMailbox::create();
    box.deliver(12);
    auto account = std::make_unique<TestAccount<ImapServer>>(events);
    pointAccountAt(*account, box, "IMAP_PORT");
    check(*account); // fetched and stored, new in their files
    check(*account); // no longer new
    ASSERT_EQ(account->getMailList().count(), 12);
    // Id and folder are taken while the account still exists; both are needed after the reset.
    const qint32 id = account->getUniqueId();
    const QString folder = MailStore::getServerFolder(dataFolder(), account.get());
    // The old object has to go before the files are aged, or a late write of its own would count
    // as one by the restarted account.
    account.reset();
    ageFiles(folder);

    account = startedAgain(id);
    ASSERT_EQ(account->getMailList().count(), 12);
    pointAccountAt(*account, box, "IMAP_PORT");
    // Set again because it belongs to the new object. Without it the mark made on the server would
    // not be expected to reach the cached mail.
    account->setSyncReadStatus(true);
    // Read elsewhere meanwhile.
    TIMAPSend other;
    pointAt(other, QStringLiteral("127.0.0.1"), TestPeers::port("IMAP_PORT"), box.user, box.password);
    other.setUid(true);
    ASSERT_TRUE(other.login() && other.selectFolder(QStringLiteral("INBOX")));
    ASSERT_TRUE(other.addFlagsMess(5, QStringLiteral("\\Seen")));
    other.logout();
    check(*account);

    EXPECT_EQ(account->getErrorState(), 0) << queryLog(*account).join(u'\n').toStdString();
    EXPECT_EQ(account->getNewCount(), 0);
    EXPECT_TRUE(mailWithUid(*account, QStringLiteral("5"))->isRead());
    // Eleven of the twelve files keep the old time. Loading them, and finding them unchanged on
    // the server, must not touch them.
    EXPECT_EQ(writtenFiles(folder), QStringList{QStringLiteral("5")})
        << "only the file whose read mark changed is written";

    // The next start shows the read mark before its first check.
    account.reset();
    account = startedAgain(id);
    ASSERT_EQ(account->getMailList().count(), 12);
    for (const Mail *mail : mailsOf(*account))
        EXPECT_EQ(mail->isRead(), mail->getUid() == QStringLiteral("5")) << mail->getUid().toStdString();
}

// The cache folder is blocked for two checks and then freed. As long as saving fails, the mails
// live in memory alone, so they must not be swapped out; the third check stores them without
// counting them as new.
TEST_F(ImapAccountDovecot, FailedCacheWritesAreToldOncePerCheckAndMadeAgainAtTheNext)
{
    const PeerMailbox box = PeerMailbox::create();
    box.deliver(3);
    auto account = std::make_unique<TestAccount<ImapServer>>(events);
    pointAccountAt(*account, box, "IMAP_PORT");
    // The account's folder cannot be made, by root either: a plain file has its name.
    const QString folder = MailStore::getServerFolder(dataFolder(), account.get());
    {
        // The inner scope closes the empty file again, so nothing but its name stands in the way
        // when the account tries to make the folder.
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QString failure = QStringLiteral("3 mails could not be saved in the mail cache");
    // The second round shows that the failure is reported again at each check and that three mails
    // stay three: the unsaved ones are neither fetched twice nor dropped.
    for (int blocked = 1; blocked <= 2; ++blocked) {
        check(*account);
        EXPECT_EQ(account->getErrorState(), 0) << "the mails are fetched: the check did not fail";
        EXPECT_EQ(account->getStatusText(), QStringLiteral("3 mails \u2013 ") + failure) << "check " << blocked;
        // The three mails fail for the same reason, yet the log may hold a single line about it,
        // with the count and the folder.
        const QStringList told = queryLog(*account).filter(failure);
        ASSERT_EQ(told.size(), 1) << "once per check, not per mail: " << queryLog(*account).join(u'\n').toStdString();
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("! ") + failure + QStringLiteral(": ") + folder + u':'))
            << told[0].toStdString();
        ASSERT_EQ(account->getMailList().count(), 3);
        for (Mail *mail : mailsOf(*account)) {
            EXPECT_FALSE(mail->isStored());
            EXPECT_FALSE(mail->isSwappedOut()) << "an unstored mail keeps its text";
        }
    }
    EXPECT_EQ(account->getNewCount(), 0) << "known since the first check";

    // With the blocker gone, the next check can make the folder and save the texts still held in
    // memory.
    ASSERT_TRUE(QFile::remove(folder));
    check(*account);
    EXPECT_EQ(account->getStatusText(), QStringLiteral("3 mails"));
    EXPECT_TRUE(queryLog(*account).filter(QStringLiteral("mail cache")).isEmpty());
    for (const Mail *mail : mailsOf(*account))
        EXPECT_TRUE(mail->isStored() && isCached(mail)) << "saved again: " << mail->getUid().toStdString();

    const qint32 id = account->getUniqueId();
    account.reset();
    // Read back by a new object, which proves that the files are complete and not just marked as
    // stored. The temporary account lives until the uids have been taken from it.
    EXPECT_EQ(uidsOf(*startedAgain(id)), QStringList({"1", "2", "3"}));
}

// The wrong password is given with the login and so counts as the stored one. Unlike the session
// password in the POP3 test it has to survive the refusal, since a passing server problem would
// otherwise cost the user the saved password.
TEST_F(ImapAccountDovecot, WrongPasswordEndsTheCheckWithTheServersReason)
{
    const PeerMailbox box = PeerMailbox::create();
    TestAccount<ImapServer> account(events);
    pointAccountAt(account, box, "IMAP_PORT");
    account.setLogin(QStringLiteral("localhost"), box.user, QStringLiteral("wrong"));
    check(account);
    EXPECT_EQ(account.getErrorState(), -1);
    EXPECT_TRUE(account.getStatusText().contains(u"Server response: [AUTHENTICATIONFAILED]"))
        << account.getStatusText().toStdString();
    EXPECT_TRUE(account.hasPassword()) << "a stored password stays";
}

// The server's mailbox was deleted and created again between checks: the same
// unique ids name other messages now. The cached mails go, the new messages
// are read as new, and what was asked of the old mails (a deletion, a read
// mark to store, a full retrieval) never reaches the new ones. The value is
// kept with the cache and holds after a start.
TEST_F(ImapAccountDovecot, ARecreatedMailboxDropsTheCachedMailsAndLeavesItsNewMessagesAlone)
{
    const PeerMailbox box = PeerMailbox::create();
    RecreatableFolder folder(box);
    // The first generation holds #0 to #2 with the uids 1 to 3. Later ones start at #13 and #26,
    // so a subject tells which generation a mail belongs to although the uids repeat.
    const quint32 first = folder.recreate(3, 0);
    ASSERT_NE(first, 0u);
    {
        // The fixed id lets the account made after this block find the same cache folder. The
        // block ends this object first, so the two never work on the folder together.
        TestAccount<ImapServer> account(events, restartedAccountId);
        pointAccountAt(account, box, "IMAP_PORT");
        account.setFolder(QStringLiteral("Box"));
        account.setSyncReadStatus(true);
        check(account);
        ASSERT_EQ(uidsOf(account), QStringList({"1", "2", "3"})) << queryLog(account).join(u'\n').toStdString();
        // A value that could not be read becomes a default one, so the comparisons below fail with
        // a message instead of the test reading an empty optional.
        const MailboxValidity kept =
            MailboxValidity::read(MailStore::getServerFolder(dataFolder(), &account)).value_or(MailboxValidity());
        EXPECT_EQ(kept.uidValidity, first);
        EXPECT_EQ(kept.folder, "Box");

        // Asked of the old mails: delete 2, store the read mark of 1, retrieve 3.
        Mail *doomed = mailWithUid(account, QStringLiteral("2"));
        doomed->setState(MailState::MarkedForDeletion);
        account.getDeleteQueue().push(QStringLiteral("2"));
        Mail *read = mailWithUid(account, QStringLiteral("1"));
        read->setRead(true);
        read->saveFlags();
        account.getRetrieveQueue().push(QStringLiteral("3"));
        // Done between the two checks, while the requests are still waiting. The new folder has
        // two messages with the uids 1 and 2, the very ones named by the pending read mark and
        // deletion.
        const quint32 second = folder.recreate(2, 13);
        ASSERT_NE(second, first);
        events.clear();
        check(account);

        EXPECT_EQ(account.getErrorState(), 0) << queryLog(account).join(u'\n').toStdString();
        ASSERT_EQ(uidsOf(account), QStringList({"1", "2"}));
        // The uid is the same as before, but the subject has gone from #0 to #13: the new message
        // was fetched and the cached one not reused.
        EXPECT_TRUE(mailWithUid(account, QStringLiteral("1"))->getSubject().endsWith(u"#13"))
            << mailWithUid(account, QStringLiteral("1"))->getSubject().toStdString();
        EXPECT_TRUE(mailWithUid(account, QStringLiteral("2"))->getSubject().endsWith(u"#14"));
        EXPECT_EQ(account.getNewCount(), 2) << "the mailbox is read as new";
        // Uids 1 and 2 are in the list again, yet their old mails have to be reported as removed,
        // as is 3, which has no successor.
        for (const char *gone : {"removed 1", "removed 2", "removed 3"})
            EXPECT_TRUE(events.log().contains(QLatin1String(gone))) << gone;
        for (const Mail *mail : mailsOf(account)) {
            EXPECT_FALSE(mail->isRead()) << mail->getUid().toStdString();
            EXPECT_EQ(mail->getState(), MailState::Normal);
            EXPECT_TRUE(isCached(mail)) << mail->getUid().toStdString();
        }
        // A request left in a queue would hit a new message at the following check, so emptying
        // both queues is part of dropping the old mails.
        EXPECT_FALSE(account.getDeleteQueue().notEmpty());
        EXPECT_FALSE(account.getRetrieveQueue().notEmpty());
        EXPECT_EQ(folder.messageCount(), 2) << "no new message was deleted";
        EXPECT_EQ(folder.seenMessages(), QStringList()) << "no read mark was stored";
        const QString accountFolder = MailStore::getServerFolder(dataFolder(), &account);
        EXPECT_EQ(MailboxValidity::read(accountFolder).value_or(MailboxValidity()).uidValidity, second);
        // The .uidvalidity file is hidden and not counted, which leaves the files of the two new
        // mails.
        EXPECT_EQ(QDir(accountFolder).entryList(QDir::Files).size(), 2) << "the old mails' files are gone";
    }

    // A start: the cached mails and the kept value are read back; the mailbox
    // is recreated once more before the first check.
    TestAccount<ImapServer> restarted(events, restartedAccountId);
    pointAccountAt(restarted, box, "IMAP_PORT");
    restarted.setFolder(QStringLiteral("Box"));
    loadCachedMails(restarted, dataFolder());
    ASSERT_EQ(uidsOf(restarted), QStringList({"1", "2"}));
    // The cache holds the uids 1 and 2 of the second generation; the server now has #26 alone, as
    // uid 1. The difference can be noticed only through the UIDVALIDITY kept on disk, because the
    // account object is new.
    ASSERT_NE(folder.recreate(1, 26), 0u);
    check(restarted);
    EXPECT_EQ(restarted.getErrorState(), 0) << queryLog(restarted).join(u'\n').toStdString();
    ASSERT_EQ(uidsOf(restarted), QStringList({"1"}));
    EXPECT_TRUE(mailWithUid(restarted, QStringLiteral("1"))->getSubject().endsWith(u"#26"))
        << mailWithUid(restarted, QStringLiteral("1"))->getSubject().toStdString();
    // Uid 1 was known from the cache but names another message now, so it counts as new.
    EXPECT_EQ(restarted.getNewCount(), 1);
}

// A cache of an earlier version keeps no UIDVALIDITY: the first check takes the
// cached mails as the selected mailbox's and keeps the value from then on.
TEST_F(ImapAccountDovecot, TheFirstCheckOfACacheWithoutAValueKeepsTheMailsAndRecordsIt)
{
    const PeerMailbox box = PeerMailbox::create();
    RecreatableFolder folder(box);
    const quint32 validity = folder.recreate(2, 0);
    ASSERT_NE(validity, 0u);
    // Declared outside the block because the path is needed after the first account is gone.
    QString accountFolder;
    {
        TestAccount<ImapServer> account(events, restartedAccountId);
        pointAccountAt(account, box, "IMAP_PORT");
        account.setFolder(QStringLiteral("Box"));
        check(account);
        ASSERT_EQ(uidsOf(account), QStringList({"1", "2"}));
        accountFolder = MailStore::getServerFolder(dataFolder(), &account);
    }
    // Removing this file turns the cache into one without a value. The account that wrote it no
    // longer exists and cannot write it again.
    ASSERT_TRUE(QFile::remove(accountFolder + QStringLiteral("/.uidvalidity")));

    TestAccount<ImapServer> upgraded(events, restartedAccountId);
    pointAccountAt(upgraded, box, "IMAP_PORT");
    upgraded.setFolder(QStringLiteral("Box"));
    loadCachedMails(upgraded, dataFolder());
    ASSERT_EQ(uidsOf(upgraded), QStringList({"1", "2"}));
    // Cleared so that a "removed" entry below could only come from the check of the loaded cache.
    events.clear();
    check(upgraded);
    EXPECT_EQ(upgraded.getErrorState(), 0) << queryLog(upgraded).join(u'\n').toStdString();
    EXPECT_EQ(uidsOf(upgraded), QStringList({"1", "2"}));
    EXPECT_EQ(upgraded.getNewCount(), 0);
    EXPECT_FALSE(events.log().join(u'|').contains(u"removed")) << events.log().join(u'|').toStdString();
    // The folder was not recreated here, so the value written again has to be the one the server
    // gave at the start.
    EXPECT_EQ(MailboxValidity::read(accountFolder).value_or(MailboxValidity()).uidValidity, validity);
}
