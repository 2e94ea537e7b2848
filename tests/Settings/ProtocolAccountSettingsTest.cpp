/*
 * Sends one POP3 and one IMAP account through a real ini file and back. The accounts are built and
 * filled by hand, saved by one Settings object and then deleted; a second Settings object creates
 * them again from the file. Since nothing of the first pair is left, every value compared at the
 * end has come from the file. The file itself is also read directly, to check the account types
 * and the missing session password.
 */
#include "Accounts/ImapServer.h"
#include "Accounts/Pop3Server.h"
#include "Accounts/Servers.h"
#include "Platform/Stores/MemIniFile.h"
#include "Settings/Settings.h"
#include "Settings/SettingsServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs from the end so that removing an account does not move those still to come. The list only
// lets go of an account; the pointer is fetched before the removal and deleted here.
void clear(Servers &servers)
{
    for (int i = servers.count() - 1; i >= 0; --i) {
        BasePropertyServer *server = servers.get(i);
        servers.remove(i);
        delete server;
    }
}

} // namespace

// The program's own accounts through the account sections: every stored
// setting comes back, a password for this run only is never stored.
TEST(ProtocolAccountSettings, PopAndImapAccountsSaveAndLoadEverySetting)
{
    // The account access can be exchanged for the whole process. This test needs the real
    // accounts, so it stops if another access has been left in place.
    ASSERT_EQ(SettingsServer::accountAccess(), SettingsServer::protocolAccountAccess());
    QTemporaryDir dir;
    const QString path = dir.filePath("velmorant.ini");
    Servers servers;
    auto *pop3 = new Pop3Server(-1, {}, {});
    pop3->setDescription("Home");
    pop3->setLogin("pop.example", "ann", "pop secret");
    pop3->setPort(995);
    // The IMAP account below gets the opposite of each of these five flags, so every flag is
    // stored once as true and once as false.
    pop3->setSecurity(true, false, false, true, false);
    pop3->setApop(true);
    pop3->setMode(QueryMode::Manual);
    pop3->setIntervals(12, -1);
    pop3->setSyncReadStatus(true);
    servers.append(pop3);
    auto *imap = new ImapServer(-1, {}, {});
    imap->setDescription("Work");
    imap->setLogin("imap.example", "bob", "ignored");
    // The session password takes the place of the one given to setLogin. Neither of the two may
    // reach the file.
    imap->setSessionPassword("for this run only");
    imap->setPort(143);
    imap->setSecurity(false, true, true, false, true);
    imap->setFolder("INBOX/Lists");
    imap->setHideSeen(true);
    imap->setHideAgeDays(30);
    imap->setColor(0x00CCDDEE);
    servers.append(imap);
    // The ids are copied now, because both accounts are deleted before the comparison.
    const qint32 ids[] = {pop3->getUniqueId(), imap->getUniqueId()};
    {
        Settings settings;
        // The accounts were added to the list directly, so the section has to be marked as changed
        // by hand.
        settings.getSection(Settings::ServerSection)->setModified(true);
        MemIniFile ini(path);
        ASSERT_TRUE(settings.saveTo(&ini, &servers, false));
        EXPECT_EQ(ini.readString("Server1", "PassWord", ""), "BF01") << "a session password is never stored";
        // The stored type number decides which class is created on loading: 0 for POP3, 1 for
        // IMAP.
        EXPECT_EQ(ini.readInteger("Server0", "Type", -1), 0);
        EXPECT_EQ(ini.readInteger("Server1", "Type", -1), 1);
    }
    clear(servers);

    Settings settings;
    // A new store on the same path reads what was really written to disk, not what the first store
    // held in memory.
    MemIniFile ini(path);
    settings.loadFrom(&ini, &servers);
    ASSERT_EQ(servers.count(), 2);
    // The casts check that each account has its own class again and that the order was kept.
    auto *loadedPop3 = dynamic_cast<Pop3Server *>(servers.get(0));
    auto *loadedImap = dynamic_cast<ImapServer *>(servers.get(1));
    ASSERT_NE(loadedPop3, nullptr);
    ASSERT_NE(loadedImap, nullptr);
    EXPECT_EQ(loadedPop3->getUniqueId(), ids[0]);
    EXPECT_EQ(loadedPop3->getDescription(), "Home");
    EXPECT_EQ(loadedPop3->getHost(), "pop.example");
    EXPECT_EQ(loadedPop3->getUserName(), "ann");
    EXPECT_EQ(loadedPop3->getPassword(), "pop secret");
    EXPECT_EQ(loadedPop3->getPort(), 995);
    EXPECT_TRUE(loadedPop3->isImplicitTls());
    EXPECT_FALSE(loadedPop3->isStartTls());
    EXPECT_TRUE(loadedPop3->isTls13());
    EXPECT_TRUE(loadedPop3->isApop());
    EXPECT_EQ(loadedPop3->getMode(), QueryMode::Manual);
    EXPECT_EQ(loadedPop3->getInterval(), 12);
    EXPECT_EQ(loadedPop3->getResumeInterval(), -1);
    EXPECT_TRUE(loadedPop3->getSyncReadStatus());
    EXPECT_EQ(loadedImap->getUniqueId(), ids[1]);
    EXPECT_EQ(loadedImap->getUserName(), "bob");
    // The empty password is read back as none at all, so the account has to ask for it again.
    EXPECT_FALSE(loadedImap->hasPassword());
    EXPECT_TRUE(loadedImap->isStartTls());
    EXPECT_TRUE(loadedImap->isTls12());
    EXPECT_TRUE(loadedImap->acceptsAnyCertificate());
    EXPECT_EQ(loadedImap->getFolder(), "INBOX/Lists");
    EXPECT_TRUE(loadedImap->getHideSeen());
    EXPECT_EQ(loadedImap->getHideAgeDays(), 30);
    EXPECT_EQ(loadedImap->getColor(), 0x00CCDDEEu);
    clear(servers);
}
