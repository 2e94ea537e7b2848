// The IMAP client against the Dovecot test peer.
#include "ClientSetup.h"
#include "PeerMailbox.h"

#include "Accounts/ImapSend.h"
#include "Platform/ByteText.h"

#include <gtest/gtest.h>

namespace {

// A logged-in client on a fresh mailbox with count delivered messages, INBOX selected.
struct OpenMailbox
{
    // Messages are delivered before the folder is selected, so that the selection counts them. A
    // constructor cannot use gtest's ASSERT macros, so the outcome is left in loggedIn for the
    // test to check first.
    explicit OpenMailbox(int count, const QStringList &options = {}) : box(PeerMailbox::create())
    {
        box.deliver(count, options);
        pointAtDovecot(client, "IMAP_PORT", box.user, box.password);
        client.setUid(true);
        loggedIn = client.login() && client.selectFolder(QStringLiteral("INBOX"));
    }
    // Runs before the members are destroyed, so the session also ends when an assertion leaves the
    // test early.
    ~OpenMailbox() { client.logout(); }

    // Declared before client and therefore destroyed after it: the mailbox object outlives the
    // connection that uses it.
    PeerMailbox box;
    TIMAPSend client;
    // True only when both the login and the selection of INBOX succeeded.
    bool loggedIn = false;
};

} // namespace

class ImapModes : public ::testing::TestWithParam<ConnectionMode>
{};

// Runs one whole session for each mode: login, capability look-up, folder selection and logout.
TEST_P(ImapModes, LogsInOverTheChosenConnection)
{
    const ConnectionMode &mode = GetParam();
    TIMAPSend client;
    pointAtDovecot(client, mode.portVariable, QStringLiteral("alice"), TestPeers::value("ALICE_PASS"));
    client.setFullSsl(mode.implicitTls);
    client.setAutoTls(mode.startTls);
    useMode(client, mode);
    ASSERT_TRUE(client.login()) << client.resultString().toStdString();
    EXPECT_TRUE(client.authDone());
    EXPECT_EQ(client.sock().sslVersion(), mode.version);
    // The plain mode has an empty version string, so its first character tells whether TLS is
    // expected.
    EXPECT_EQ(client.sock().isTlsActive(), *mode.version != '\0');
    EXPECT_FALSE(client.findCap(QStringLiteral("IMAP4REV1")).isEmpty());
    if (mode.startTls) {
        // Would fail if the client kept the capabilities it read before the handshake, when the
        // server still offered STARTTLS.
        EXPECT_EQ(client.findCap(QStringLiteral("STARTTLS")), "")
            << "the list after STARTTLS describes the protected connection";
    }
    EXPECT_TRUE(client.selectFolder(QStringLiteral("INBOX")));
    EXPECT_TRUE(client.logout());
    EXPECT_EQ(client.selectedFolder(), "");
    EXPECT_FALSE(client.sock().isConnected());
}

// STARTTLS begins on the plain port, and only implicit TLS has its own. Each TLS mode names a
// single version, so the negotiated one can be compared exactly.
INSTANTIATE_TEST_SUITE_P(
    Dovecot, ImapModes,
    ::testing::Values(ConnectionMode{"Plain", "IMAP_PORT", false, false, SslType::All, ""},
                      ConnectionMode{"StartTlsTls12", "IMAP_PORT", false, true, SslType::TLSv1_2, "TLSv1.2"},
                      ConnectionMode{"StartTlsTls13", "IMAP_PORT", false, true, SslType::TLSv1_3, "TLSv1.3"},
                      ConnectionMode{"ImplicitTls12", "IMAPS_PORT", true, false, SslType::TLSv1_2, "TLSv1.2"},
                      ConnectionMode{"ImplicitTls13", "IMAPS_PORT", true, false, SslType::TLSv1_3, "TLSv1.3"}),
    [](const auto &info) { return std::string(info.param.name); });

// Inside an IMAP quoted string a quote or backslash needs a backslash before it, and a blank
// outside quotes would end the argument.
TEST(ImapDovecot, PasswordWithQuoteBackslashAndBlankLogsIn)
{
    TIMAPSend client;
    pointAtDovecot(client, "IMAP_PORT", QStringLiteral("carol"), TestPeers::value("CAROL_PASS"));
    ASSERT_TRUE(client.login()) << client.resultString().toStdString();
    EXPECT_TRUE(client.logout());
}

TEST(ImapDovecot, WrongPasswordIsRefused)
{
    TIMAPSend client;
    pointAtDovecot(client, "IMAP_PORT", QStringLiteral("bob"), QStringLiteral("not-the-password"));
    EXPECT_FALSE(client.login());
    EXPECT_FALSE(client.authDone());
    // The NO shows that the server answered and refused; a failed connection would also make
    // login() return false.
    EXPECT_TRUE(client.resultString().contains(u" NO ")) << client.resultString().toStdString();
}

TEST(ImapDovecot, SelectCountsAndStatus)
{
    OpenMailbox open(13, {QStringLiteral("--seen-every"), QStringLiteral("4")});
    ASSERT_TRUE(open.loggedIn) << open.client.resultString().toStdString();
    TIMAPSend &client = open.client;
    EXPECT_EQ(client.selectedFolder(), "INBOX");
    EXPECT_EQ(client.selectedCount(), 13);
    // This session is the first to select the new mailbox, so the server still reports every
    // message as recent.
    EXPECT_EQ(client.selectedRecent(), 13);
    EXPECT_GT(client.selectedUIDvalidity(), 0u);
    // 13 messages less 4 seen ones leave 9. The item name is given in lower case here and in upper
    // case below; both must work.
    EXPECT_EQ(client.statusFolder(QStringLiteral("INBOX"), QStringLiteral("unseen")), 9); // 0, 4, 8 and 12 are seen
    // -1 marks a failed STATUS and keeps it apart from a folder with 0 unseen messages.
    EXPECT_EQ(client.statusFolder(QStringLiteral("No such folder"), QStringLiteral("UNSEEN")), -1);
}

TEST(ImapDovecot, FetchesTheStateOfAllMessagesAndPartialTexts)
{
    OpenMailbox open(13);
    ASSERT_TRUE(open.loggedIn);
    TIMAPSend &client = open.client;
    ASSERT_EQ(client.imapCommand(QStringLiteral("UID FETCH 1:* (FLAGS INTERNALDATE RFC822.SIZE)")), "OK");
    // One line per message: the tagged completion line is not part of fullResult(), as its status
    // is what imapCommand() returns.
    ASSERT_EQ(client.fullResult().size(), 13);
    EXPECT_TRUE(client.fullResult().first().startsWith(u"* 1 FETCH (UID 1 "))
        << client.fullResult().first().toStdString();

    // Message 10 (template 9): octet 2048 of its text is the first byte of a
    // three-byte character; the partial fetch ends inside it.
    ASSERT_EQ(client.imapCommand(QStringLiteral("UID FETCH 10 (BODY.PEEK[TEXT]<0.2048>)")), "OK");
    // A literal takes one entry of its own, between the line that announces it and the rest of the
    // response, here ")".
    ASSERT_EQ(client.fullResult().size(), 3);
    EXPECT_TRUE(client.fullResult().at(0).endsWith(u"BODY[TEXT]<0> {2048}"));
    const QString text = client.fullResult().at(1);
    // Each octet becomes one character, so 2048 octets give 2048 characters even where UTF-8 text
    // is cut in mid-character.
    ASSERT_EQ(text.size(), 2048);
    EXPECT_EQ(text.back(), ByteText::widenByte(0xE2));
    EXPECT_EQ(client.fullResult().at(2), ")");
    EXPECT_EQ(client.firstLiteralLines().first(), "Long message 9.");

    // Message 13 (template 12) has no text at all.
    ASSERT_EQ(client.imapCommand(QStringLiteral("UID FETCH 13 (BODY.PEEK[TEXT])")), "OK");
    EXPECT_TRUE(client.fullResult().at(0).endsWith(u"BODY[TEXT] {0}"));
    // An empty literal gives no lines at all, not one empty line.
    EXPECT_EQ(client.firstLiteralLines(), QStringList());

    QStringList header;
    ASSERT_TRUE(client.fetchHeader(1, header));
    EXPECT_TRUE(header.contains(QStringLiteral("Subject: Plain ASCII message #0")));
    QStringList message;
    ASSERT_TRUE(client.fetchMess(1, message));
    // IMAP does not double leading dots as POP3 does, so both dots must arrive untouched.
    EXPECT_TRUE(message.contains(QStringLiteral("..and one with two dots")));
    EXPECT_EQ(message.last(), "Sender");
    // Joining puts CR LF between the lines only; the 2 adds the one that ends the last line.
    EXPECT_EQ(client.messageSize(1), message.join(QStringLiteral("\r\n")).size() + 2);
}

TEST(ImapDovecot, FlagsGoBothWays)
{
    OpenMailbox open(3, {QStringLiteral("--seen-every"), QStringLiteral("2")}); // 0 and 2 seen
    ASSERT_TRUE(open.loggedIn);
    TIMAPSend &client = open.client;
    QString flags;
    ASSERT_TRUE(client.getFlagsMess(1, flags));
    // getFlagsMess() gives the names in upper case, whatever case they were set in.
    EXPECT_TRUE(flags.contains(u"\\SEEN")) << flags.toStdString();
    ASSERT_TRUE(client.delFlagsMess(1, QStringLiteral("\\Seen")));
    ASSERT_TRUE(client.addFlagsMess(2, QStringLiteral("\\Seen \\Flagged")));
    ASSERT_TRUE(client.getFlagsMess(1, flags));
    EXPECT_FALSE(flags.contains(u"\\SEEN"));
    ASSERT_TRUE(client.getFlagsMess(2, flags));
    EXPECT_TRUE(flags.contains(u"\\SEEN") && flags.contains(u"\\FLAGGED")) << flags.toStdString();
    // Setting replaces the whole list, unlike adding: \Seen, added above, must be gone afterwards.
    ASSERT_TRUE(client.setFlagsMess(2, QStringLiteral("\\Answered")));
    ASSERT_TRUE(client.getFlagsMess(2, flags));
    EXPECT_TRUE(flags.contains(u"\\ANSWERED") && !flags.contains(u"\\SEEN")) << flags.toStdString();

    QStringList found;
    ASSERT_TRUE(client.searchMess(QStringLiteral("UNSEEN"), found));
    // Message 1 lost \Seen and message 2 had its flags replaced; message 3, delivered as seen, is
    // left out.
    EXPECT_EQ(found, QStringList({QStringLiteral("1"), QStringLiteral("2")}));

    // Another session sees the flags.
    TIMAPSend other;
    pointAtDovecot(other, "IMAP_PORT", open.box.user, open.box.password);
    ASSERT_TRUE(other.login() && other.selectFolder(QStringLiteral("INBOX")));
    EXPECT_EQ(other.statusFolder(QStringLiteral("INBOX"), QStringLiteral("UNSEEN")), 2);
    quint32 uid = 0;
    ASSERT_TRUE(other.getUID(3, uid));
    // In a fresh mailbox unique ids start at 1 and match the message numbers until something is
    // expunged.
    EXPECT_EQ(uid, 3u);
    other.logout();
}

TEST(ImapDovecot, DeletedMessagesGoWithTheExpunge)
{
    OpenMailbox open(4);
    ASSERT_TRUE(open.loggedIn);
    TIMAPSend &client = open.client;
    ASSERT_TRUE(client.deleteMess(2));
    ASSERT_TRUE(client.deleteMess(4));
    // deleteMess() only sets a flag, so all 4 files remain until expungeFolder() removes two.
    EXPECT_EQ(open.box.fileCount(), 4) << "flagged only";
    ASSERT_TRUE(client.expungeFolder());
    EXPECT_EQ(open.box.fileCount(), 2);
    // Selects again so that selectedCount() comes from a new answer of the server.
    ASSERT_TRUE(client.selectFolder(QStringLiteral("INBOX")));
    EXPECT_EQ(client.selectedCount(), 2);
    ASSERT_EQ(client.imapCommand(QStringLiteral("UID FETCH 1:* (FLAGS)")), "OK");
    ASSERT_EQ(client.fullResult().size(), 2);
    // Unique ids survive an expunge while message numbers close up: the second message left is
    // still UID 3.
    EXPECT_TRUE(client.fullResult().at(1).contains(u"UID 3 "));
}

TEST(ImapDovecot, FoldersAreListedCreatedRenamedAndDeleted)
{
    OpenMailbox open(1);
    ASSERT_TRUE(open.loggedIn);
    TIMAPSend &client = open.client;
    // Both characters need escaping on the way out and unescaping in the LIST answer, or the name
    // would not come back equal.
    const QString awkward = QStringLiteral("Quote\" and \\ slash");
    ASSERT_TRUE(client.createFolder(awkward)) << client.resultString().toStdString();
    ASSERT_TRUE(client.createFolder(QStringLiteral("Plain")));
    QStringList folders;
    ASSERT_TRUE(client.list(QString(), folders));
    EXPECT_TRUE(folders.contains(QStringLiteral("INBOX")));
    EXPECT_TRUE(folders.contains(awkward)) << folders.join(u'|').toStdString();
    ASSERT_TRUE(client.listSearch(QString(), QStringLiteral("Pl*"), folders));
    // Also shows that each listing replaces the contents of folders, which still held the full
    // list.
    EXPECT_EQ(folders, QStringList{QStringLiteral("Plain")});

    ASSERT_TRUE(client.subscribeFolder(QStringLiteral("Plain")));
    ASSERT_TRUE(client.listSubscribed(QString(), folders));
    EXPECT_EQ(folders, QStringList{QStringLiteral("Plain")});
    ASSERT_TRUE(client.unsubscribeFolder(QStringLiteral("Plain")));
    ASSERT_TRUE(client.listSearchSubscribed(QString(), QStringLiteral("*"), folders));
    EXPECT_EQ(folders, QStringList());

    // Copies from the selected INBOX, so that the renamed folder can be checked for its message.
    ASSERT_TRUE(client.copyMess(1, QStringLiteral("Plain")));
    ASSERT_TRUE(client.renameFolder(QStringLiteral("Plain"), QStringLiteral("Renamed")));
    ASSERT_TRUE(client.selectROFolder(QStringLiteral("Renamed")));
    EXPECT_EQ(client.selectedCount(), 1);
    ASSERT_TRUE(client.checkFolder());
    // Closing leaves no folder selected, so "Renamed" is not in use when it is deleted.
    ASSERT_TRUE(client.closeFolder());
    EXPECT_EQ(client.selectedFolder(), "");
    ASSERT_TRUE(client.deleteFolder(QStringLiteral("Renamed")));
    ASSERT_TRUE(client.deleteFolder(awkward));
    ASSERT_TRUE(client.list(QString(), folders));
    EXPECT_EQ(folders, QStringList{QStringLiteral("INBOX")});
    // The connection must still answer with no folder selected.
    EXPECT_TRUE(client.noOp());
}
