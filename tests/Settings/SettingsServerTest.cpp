/*
 * Checks how SettingsServer writes mail accounts to an ini store and builds them again from it.
 * The fixture shares one account list and one Crypt, and its save and load helpers wrap a new
 * section object around both for each pass. Accounts go to Server0, Server1 and so on, and a load
 * walks upward until a section has no Description key. Tests that save and then load empty the
 * list in between, so what they check comes from the store.
 */
#include "FakeAccounts.h"

#include "Accounts/Servers.h"
#include "Platform/Stores/MemIniFile.h"
#include "Settings/Crypt.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order after the destructor body, so crypt and scope outlive the
// account list.
class SettingsServerTest : public ::testing::Test
{
protected:
    // The list does not free its accounts, so this does. Going from the last index down keeps the
    // lower indexes valid while entries are removed.
    ~SettingsServerTest() override
    {
        for (int i = servers.count() - 1; i >= 0; --i) {
            BasePropertyServer *server = servers.get(i);
            servers.remove(i);
            delete server;
        }
    }

    // The list gets the account, and the returned pointer lets a test adjust it before saving. The
    // intervals set here explain Interval=5 and ResumeInterval=30 in the expected text.
    FakeAccount *add(AccountAccess::Type type, const QString &description)
    {
        auto *account = new FakeAccount(type, -1);
        account->setDescription(description);
        account->setIntervals(5, 30);
        servers.append(account);
        return account;
    }
    FakeAccount *account(int index) const { return dynamic_cast<FakeAccount *>(servers.get(index)); }

    // Passwords are chained within one pass, so crypt is reset afterwards: a load has to begin the
    // chain where the save began it. Without the reset, the second pass would start from the state
    // the first one left.
    bool save(SettingsStore &store, bool exporting = false)
    {
        SettingsServer section(&crypt);
        section.setServers(&servers);
        section.setExporting(exporting);
        const bool saved = section.save(&store);
        crypt.reset();
        return saved;
    }
    // With stagger on, an account's countdown starts at the index of the section it came from.
    void load(SettingsStore &store, bool stagger = false)
    {
        SettingsServer section(&crypt);
        section.setServers(&servers);
        section.setStagger(stagger);
        section.load(&store);
        crypt.reset();
    }
    QString iniPath() const { return dir.filePath("velmorant.ini"); }

    FakeAccessScope scope;
    Crypt crypt;
    Servers servers;
    QTemporaryDir dir;
};

} // namespace

// Compares raw text instead of values read back, because the key order is part of what is checked.
// Type-specific keys come before the common block, and the login follows it.
TEST_F(SettingsServerTest, EachAccountIsOneSectionWithTheKeysInTheirOrder)
{
    FakeAccount *pop3 = add(AccountAccess::Type::Pop3, "Home");
    pop3->apop = true;
    pop3->login = {"pop.example", "ann", ""};
    pop3->port = 995;
    pop3->security.implicitTls = true;
    pop3->setColor(0x00FFEEDD);
    FakeAccount *imap = add(AccountAccess::Type::Imap, "Work");
    imap->imap = {"INBOX/Lists", true, 14};
    imap->login = {"imap.example", "bob", "secret"};
    imap->port = 143;
    imap->security.startTls = true;
    imap->setMode(QueryMode::Manual);
    imap->setSoundName("/usr/share/sounds/ding.wav");
    {
        MemIniFile ini(iniPath());
        EXPECT_TRUE(save(ini));
        ini.updateFile();
    }
    QFile file(iniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The arg calls fill %1 to %9 from the lowest number up, and the call with two strings takes
    // %3 and %4 together. Active is 0 for Manual mode. The colour is written in decimal, so
    // 0x00FFEEDD is expected as 16772829.
    const QString common = "UniqueID=%1\r\nActive=%2\r\nDescription=%3\r\nServer=%4\r\nPort=%5\r\nSyncReadStatus=0\r\n"
                           "SSL=%6\r\nTLS=%7\r\nTLSV12=0\r\nTLSV13=0\r\nAlwaysAcceptSSL=0\r\nProgramName=\r\n"
                           "ProgramParameter=\r\nSoundName=%8\r\nInterval=5\r\nResumeInterval=30\r\nColor=%9\r\n";
    const QString expectedStart =
        "[Server0]\r\nType=0\r\nAuth=1\r\n"
        + common.arg(pop3->getUniqueId())
              .arg(1)
              .arg("Home", "pop.example")
              .arg(995)
              .arg(1)
              .arg(0)
              .arg("")
              .arg(0x00FFEEDD)
        + "UserName=ann\r\nPassWord=BF01\r\n\r\n[Server1]\r\nType=1\r\nImapFolder=INBOX/Lists\r\nImapHideSeen=1\r\n"
          "ImapHideAgeDays=14\r\n"
        + common.arg(imap->getUniqueId())
              .arg(0)
              .arg("Work", "imap.example")
              .arg(143)
              .arg(0)
              .arg(1)
              .arg("/usr/share/sounds/ding.wav")
              .arg(16777215)
        + "UserName=bob\r\nPassWord=BF01";
    // Only the start is compared, so whatever follows the last BF01 is left open.
    EXPECT_TRUE(text.startsWith(expectedStart)) << text.toStdString();
    EXPECT_FALSE(text.contains("[Server2]")) << "erased, and never written";
}

TEST_F(SettingsServerTest, LoadCreatesTheAccountsAndSetsTheLoginBeforeTheSecurity)
{
    add(AccountAccess::Type::Pop3, "Home")->login = {"pop.example", "ann", "first secret"};
    FakeAccount *imap = add(AccountAccess::Type::Imap, "Work");
    imap->login = {"imap.example", "bob", "second secret"};
    imap->security = {false, true, true, false, true};
    imap->setProgramName("/usr/bin/mailer");
    imap->setProgramParameter("--compose");
    MemIniFile ini(iniPath());
    save(ini);
    const qint32 ids[] = {account(0)->getUniqueId(), account(1)->getUniqueId()};
    for (int i = servers.count() - 1; i >= 0; --i) {
        delete servers.get(i);
        servers.remove(i);
    }

    load(ini, true);
    ASSERT_EQ(servers.count(), 2);
    EXPECT_EQ(account(0)->type, AccountAccess::Type::Pop3);
    EXPECT_EQ(account(0)->getUniqueId(), ids[0]);
    EXPECT_EQ(account(0)->login.password, "first secret");
    // The fake lists its setters in call order, so swapping login and security fails here even if
    // the final values come out the same.
    EXPECT_EQ(account(0)->calls, QStringList({"apop", "login", "port", "security"}));
    EXPECT_EQ(account(0)->getCountdown(), 0);
    EXPECT_EQ(account(1)->type, AccountAccess::Type::Imap);
    EXPECT_EQ(account(1)->getUniqueId(), ids[1]);
    EXPECT_EQ(account(1)->login.host, "imap.example");
    EXPECT_EQ(account(1)->login.password, "second secret") << "the chain runs on from the first password";
    EXPECT_EQ(account(1)->calls, QStringList({"imap", "login", "port", "security"}));
    EXPECT_TRUE(account(1)->security.startTls);
    EXPECT_TRUE(account(1)->security.tls12);
    EXPECT_TRUE(account(1)->security.acceptAnyCertificate);
    EXPECT_EQ(account(1)->getDescription(), "Work");
    EXPECT_EQ(account(1)->getProgramName(), "/usr/bin/mailer");
    EXPECT_EQ(account(1)->getProgramParameter(), "--compose");
    EXPECT_EQ(account(1)->getInterval(), 5);
    EXPECT_EQ(account(1)->getCountdown(), 1) << "staggered by the section index";
}

// Server0 has only a Description and falls back to POP3 with port 110; Server1 has type 1 and gets
// 143. A stored ResumeInterval of 0 becomes -1, an absent one becomes 30, and the next save writes
// the -1 back.
TEST_F(SettingsServerTest, MissingKeysTakeTheirDefaults)
{
    MemIniFile ini(iniPath());
    ini.writeString("Server0", "Description", "pop");
    ini.writeString("Server1", "Description", "imap");
    ini.writeInteger("Server1", "Type", 1);
    ini.writeInteger("Server1", "ResumeInterval", 0);
    load(ini);
    ASSERT_EQ(servers.count(), 2);
    EXPECT_EQ(account(0)->port, 110);
    EXPECT_FALSE(account(0)->apop);
    EXPECT_EQ(account(0)->getMode(), QueryMode::Automatic);
    EXPECT_EQ(account(0)->getResumeInterval(), 30);
    EXPECT_EQ(account(0)->getInterval(), 1);
    EXPECT_EQ(account(0)->getColor(), 16777215u);
    EXPECT_GE(account(0)->getUniqueId(), 1) << "a missing id gets a new one";
    EXPECT_EQ(account(1)->port, 143);
    EXPECT_EQ(account(1)->imap.folder, "INBOX");
    EXPECT_EQ(account(1)->getResumeInterval(), -1);

    save(ini);
    EXPECT_EQ(ini.readInteger("Server1", "ResumeInterval", 0), -1);
}

// A, B and C fill Server0 to Server2. With B gone, C moves to Server1, Server2 is erased as the
// first index past the end, and the planted Server3 stays. The gap at Server2 keeps the next load
// from reaching it.
TEST_F(SettingsServerTest, SavingRenumbersWithoutGapsAndErasesOnlyTheSectionPastTheEnd)
{
    MemIniFile ini(iniPath());
    add(AccountAccess::Type::Pop3, "A");
    add(AccountAccess::Type::Imap, "B");
    add(AccountAccess::Type::Pop3, "C");
    save(ini);
    ini.writeString("Server3", "Description", "left from a longer list");
    BasePropertyServer *b = servers.get(1);
    servers.remove(1);
    delete b;
    save(ini);
    EXPECT_EQ(ini.readString("Server0", "Description", ""), "A");
    EXPECT_EQ(ini.readString("Server1", "Description", ""), "C");
    EXPECT_EQ(ini.readInteger("Server1", "Type", -1), 0);
    EXPECT_TRUE(ini.valueExists("Server1", "ImapFolder")) << "keys of the former type stay unread";
    EXPECT_FALSE(ini.valueExists("Server2", "Description"));
    EXPECT_TRUE(ini.valueExists("Server3", "Description"));

    for (int i = servers.count() - 1; i >= 0; --i) {
        delete servers.get(i);
        servers.remove(i);
    }
    load(ini);
    EXPECT_EQ(servers.count(), 2) << "the load stops at the erased index";
}

// The unnamed account is saved with a Description key that has an empty value. The key's presence
// is enough for the load to go on to C.
TEST_F(SettingsServerTest, AnAccountWithoutADescriptionKeepsItselfAndTheOnesAfterIt)
{
    MemIniFile ini(iniPath());
    add(AccountAccess::Type::Pop3, "A");
    add(AccountAccess::Type::Imap, "");
    add(AccountAccess::Type::Pop3, "C");
    save(ini);
    for (int i = servers.count() - 1; i >= 0; --i) {
        delete servers.get(i);
        servers.remove(i);
    }
    load(ini);
    ASSERT_EQ(servers.count(), 3);
    EXPECT_EQ(account(0)->getDescription(), "A");
    EXPECT_EQ(account(1)->getDescription(), "");
    EXPECT_EQ(account(1)->type, AccountAccess::Type::Imap);
    EXPECT_EQ(account(2)->getDescription(), "C");
}

// Server1 has a Type but no Description key, so the load ends there and does not reach Server2.
TEST_F(SettingsServerTest, ASectionWithoutADescriptionKeyStillEndsTheList)
{
    MemIniFile ini(iniPath());
    ini.writeString("Server0", "Description", "first");
    ini.writeInteger("Server1", "Type", 1);
    ini.writeString("Server2", "Description", "past the end");
    load(ini);
    ASSERT_EQ(servers.count(), 1);
    EXPECT_EQ(account(0)->getDescription(), "first");
}

// Type 5 yields no account but uses up its index, so "third" is list entry 1 with countdown 2. The
// save numbers by list entry instead, which puts "third" into Server1 over the unknown section.
TEST_F(SettingsServerTest, ASectionOfAnUnknownTypeIsSkippedAndStillCounts)
{
    MemIniFile ini(iniPath());
    ini.writeString("Server0", "Description", "first");
    ini.writeString("Server1", "Description", "unknown");
    ini.writeInteger("Server1", "Type", 5);
    ini.writeString("Server2", "Description", "third");
    ini.writeInteger("Server2", "Type", 1);
    load(ini, true);
    ASSERT_EQ(servers.count(), 2);
    EXPECT_EQ(account(1)->getDescription(), "third");
    EXPECT_EQ(account(1)->getCountdown(), 2);

    save(ini);
    EXPECT_EQ(ini.readString("Server1", "Description", ""), "third");
    EXPECT_EQ(ini.readInteger("Server1", "Type", -1), 1);
}

// A web address is kept as the program, a local path is emptied, and the parameter is dropped for
// both. Sounds lose their folder. The reads fall back to "-", so an empty result proves the key
// was written.
TEST_F(SettingsServerTest, AnExportWritesThePortableFormsAndLeavesTheAccountsAlone)
{
    FakeAccount *web = add(AccountAccess::Type::Pop3, "web");
    web->setProgramName("https://mail.example/inbox");
    web->setProgramParameter("--new-window");
    web->setSoundName("/home/ann/sounds/bell.wav");
    FakeAccount *local = add(AccountAccess::Type::Pop3, "local");
    local->setProgramName("/usr/bin/mailer");
    local->setProgramParameter("--compose");
    local->setSoundName("chime.wav");

    MemIniFile ini(iniPath());
    save(ini, true);
    EXPECT_EQ(ini.readString("Server0", "ProgramName", "-"), "https://mail.example/inbox");
    EXPECT_EQ(ini.readString("Server0", "ProgramParameter", "-"), "");
    EXPECT_EQ(ini.readString("Server0", "SoundName", "-"), "bell.wav");
    EXPECT_EQ(ini.readString("Server1", "ProgramName", "-"), "");
    EXPECT_EQ(ini.readString("Server1", "ProgramParameter", "-"), "");
    EXPECT_EQ(ini.readString("Server1", "SoundName", "-"), "chime.wav");
    EXPECT_EQ(web->getSoundName(), "/home/ann/sounds/bell.wav");
    EXPECT_EQ(local->getProgramName(), "/usr/bin/mailer");
    EXPECT_EQ(local->getProgramParameter(), "--compose");
}

TEST_F(SettingsServerTest, WithoutAnAccessOrACollectionThePassesTouchNothing)
{
    MemIniFile ini(iniPath());
    ini.writeString("Server0", "Description", "kept");
    SettingsServer section(&crypt);
    EXPECT_FALSE(section.save(&ini)) << "no collection";
    // The access is set on the class, not on this object. The collection is set next, which leaves
    // the missing access as the only reason for the refusals below.
    SettingsServer::setAccountAccess(nullptr);
    section.setServers(&servers);
    EXPECT_FALSE(section.save(&ini)) << "no access";
    EXPECT_FALSE(section.load(&ini));
    EXPECT_EQ(ini.readString("Server0", "Description", ""), "kept");
    EXPECT_EQ(servers.count(), 0);
}
