/*
 * Tests complete save, load, export and close passes over all settings sections and the account
 * list. A pass picks the portable INI file if it exists and the registry hive otherwise, writes
 * the marked sections, then updates the store once; most tests read the result back through a
 * second Settings object. Passwords are encrypted as one chain across the common section and the
 * accounts, so they are rewritten and read together. GlobalSettings adds loading at construction
 * and saving at destruction. Folders, account access and the mail cache are process-wide, so tests
 * that redirect a folder put it back.
 */
#include "FakeAccounts.h"
#include "RecordingStore.h"

#include "Mail/Mail.h"
#include "Mail/MailCache.h"
#include "Accounts/MailStore.h"
#include "Accounts/Servers.h"
#include "Platform/ByteText.h"
#include "Platform/AppPaths.h"
#include "Platform/Stores/MemIniFile.h"
#include "Platform/Stores/RegistryStore.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "Settings/SettingsDetail.h"
#include "Settings/SettingsMain.h"
#include "Settings/SettingsNotify.h"
#include "support/XdgFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SettingsPassesTest : public ::testing::Test
{
protected:
    // Moves the place of the portable file into a temporary folder, so each test decides whether
    // that file exists.
    SettingsPassesTest() { AppPaths::setExecutableFolderForTesting(programFolder.path()); }
    ~SettingsPassesTest() override
    {
        // Done in the destructor body, while the other fixture members still exist; an emptied
        // list makes this a no-op.
        clear(servers);
        AppPaths::setExecutableFolderForTesting({});
    }

    // Removing an account from the collection does not delete it, so the pointer is fetched first
    // and deleted afterwards. Going from the last index down keeps the remaining indices valid.
    static void clear(Servers &collection)
    {
        for (int i = collection.count() - 1; i >= 0; --i) {
            BasePropertyServer *server = collection.get(i);
            collection.remove(i);
            delete server;
        }
    }
    // The collection holds the new account until clear() deletes it; the returned pointer is only
    // for further setup. Adding to a plain Servers list does not mark the server section, so
    // callers set that mark themselves.
    FakeAccount *add(Servers &collection, const QString &description, const QString &password)
    {
        auto *account = new FakeAccount(AccountAccess::Type::Pop3, -1);
        account->setDescription(description);
        account->login = {"pop.example", description, password};
        collection.append(account);
        return account;
    }
    static FakeAccount *account(const Servers &collection, int index)
    {
        // Gives null for an account of another class, and the tests use the result unchecked, so
        // loaded accounts have to be FakeAccount objects too.
        return dynamic_cast<FakeAccount *>(collection.get(index));
    }
    // A file that cannot be opened reads as empty, just like an empty file; tests that need the
    // difference ask QFile::exists.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString hivePath() const { return xdg.path("config/Kestrovan/Velmorant/settings.reg"); }
    QString iniPath() const { return QDir(programFolder.path()).filePath("velmorant.ini"); }
    static SettingsWindow *window(Settings &settings, int index)
    {
        // The cast is unchecked, so the index must name a section that really is a SettingsWindow.
        return static_cast<SettingsWindow *>(settings.getSection(index));
    }

    XdgFixture xdg;
    QTemporaryDir programFolder;
    FakeAccessScope scope;
    Servers servers;
};

} // namespace

TEST_F(SettingsPassesTest, ACompleteSaveIntoTheHiveLoadsBackTheSameSettings)
{
    {
        Settings settings;
        settings.getCommon()->setLanguage("de");
        settings.getCommon()->setProxyPassword("proxy secret");
        settings.getCommon()->setStartDelay(3);
        window(settings, Settings::NotifySection)->setToolbarAbove(false);
        static_cast<SettingsMain *>(settings.getSection(Settings::MainSection))->setLogo(false);
        static_cast<SettingsDetail *>(settings.getSection(Settings::DetailSection))->setSavePath("/home/ann/mail");
        window(settings, Settings::DeleteMailsSection)->setShowToolbar(false);
        add(servers, "Home", "pop secret")->setIntervals(7, -1);
        settings.getSection(Settings::ServerSection)->setModified(true);
        ASSERT_TRUE(settings.save(&servers)) << settings.getLastError().toStdString();
        EXPECT_FALSE(settings.isModified());
        EXPECT_EQ(settings.getLastError(), "");
    }
    const QString hive = QString::fromUtf8(read(hivePath()));
    const QString key = "[HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\";
    for (const char *section :
         {"Settings]", "NotifyWindow]", "MainWindow]", "DetailWindow]", "Server0]", "DeleteMails]"})
        EXPECT_TRUE(hive.contains(key + section)) << section;
    EXPECT_TRUE(hive.contains("\"StartDelay\"=dword:00000003\r\n"));
    EXPECT_TRUE(hive.contains("\"Language\"=\"de\"\r\n"));
    EXPECT_TRUE(hive.contains("\"ToolbarAbove\"=\"0\"\r\n")) << "booleans are texts";
    // Integers are stored as 32-bit hexadecimal words, so the resume interval of -1 appears in
    // two's complement as ffffffff.
    EXPECT_TRUE(hive.contains("\"ResumeInterval\"=dword:ffffffff\r\n"));
    EXPECT_TRUE(hive.contains("\"ProxyPassword\"=\"BF01"));
    // Both passwords, "proxy secret" and "pop secret", contain this word, so one search covers the
    // two of them.
    EXPECT_FALSE(hive.contains("secret"));
    EXPECT_FALSE(QFile::exists(iniPath()));

    Settings loaded;
    Servers accounts;
    loaded.load(&accounts);
    EXPECT_EQ(loaded.getCommon()->getLanguage(), "de");
    EXPECT_EQ(loaded.getCommon()->getProxyPassword(), "proxy secret");
    EXPECT_FALSE(window(loaded, Settings::NotifySection)->getToolbarAbove());
    EXPECT_FALSE(static_cast<SettingsMain *>(loaded.getSection(Settings::MainSection))->getLogo());
    EXPECT_EQ(static_cast<SettingsDetail *>(loaded.getSection(Settings::DetailSection))->getSavePath(),
              "/home/ann/mail");
    EXPECT_FALSE(window(loaded, Settings::DeleteMailsSection)->getShowToolbar());
    ASSERT_EQ(accounts.count(), 1);
    EXPECT_EQ(account(accounts, 0)->login.password, "pop secret");
    EXPECT_EQ(account(accounts, 0)->getResumeInterval(), -1);
    EXPECT_EQ(account(accounts, 0)->getCountdown(), 0) << "staggered: index 0 starts at once";
    EXPECT_FALSE(loaded.isModified());
    // The fixture's destructor clears only its own list, so a test that loads into a local one has
    // to delete those accounts itself.
    clear(accounts);
}

TEST_F(SettingsPassesTest, ThePortableFileDecidesTheStoreAtEveryPass)
{
    Settings settings;
    QFile ini(iniPath());
    // Opening for writing creates an empty file. Its existence alone is enough to select the INI
    // store.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    settings.getCommon()->setLanguage("fr");
    ASSERT_TRUE(settings.save(&servers));
    EXPECT_TRUE(read(iniPath()).startsWith("[Settings]\r\nShowDialog=0\r\n"));
    EXPECT_TRUE(read(iniPath()).contains("\r\nLanguage=fr\r\n"));
    EXPECT_FALSE(QFile::exists(hivePath())) << "the registry is not touched";

    // The same Settings object goes on after the file is gone: the store is chosen anew at each
    // pass, and the save to the hive does not bring the file back.
    ASSERT_TRUE(QFile::remove(iniPath()));
    settings.getCommon()->setLanguage("it");
    ASSERT_TRUE(settings.save(&servers));
    EXPECT_TRUE(read(hivePath()).contains("\"Language\"=\"it\""));
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(SettingsPassesTest, OnlyChangedSectionsAreWrittenAndOneChangedPasswordRewritesTheWholeChain)
{
    Settings settings;
    settings.getCommon()->setProxyPassword("proxy");
    settings.getCommon()->setSocksPassword("socks");
    FakeAccount *first = add(servers, "first", "one");
    add(servers, "second", "same password");
    settings.getSection(Settings::ServerSection)->setModified(true);
    MemIniFile file(iniPath());
    ASSERT_TRUE(settings.saveTo(&file, &servers, false));
    // Kept to show later that this account's stored text changes although its password does not.
    const QString secondBefore = file.readString("Server1", "PassWord", "");

    // Wraps the file and notes which sections are written and how often the store is updated. With
    // no section marked, the pass must not even call the update.
    RecordingStore unchanged(file);
    EXPECT_TRUE(settings.saveTo(&unchanged, &servers, false));
    EXPECT_TRUE(unchanged.written.isEmpty());
    EXPECT_EQ(unchanged.updates, 0);
    EXPECT_EQ(settings.getLastError(), "");

    // This section holds no password, so changing it leaves the chain alone and only MainWindow is
    // written.
    window(settings, Settings::MainSection)->setShowToolbar(false);
    RecordingStore windowOnly(file);
    EXPECT_TRUE(settings.saveTo(&windowOnly, &servers, false));
    EXPECT_EQ(windowOnly.written, QSet<QString>({"MainWindow"}));
    EXPECT_EQ(windowOnly.updates, 1);

    // Grows the first password from 3 to 23 characters. Later text in the chain depends on what
    // was encrypted before it, so Server1 has to be written again, and Settings with it because
    // the proxy and socks passwords belong to the same chain.
    first->login.password = "a longer first password";
    settings.getSection(Settings::ServerSection)->setModified(true);
    RecordingStore passwords(file);
    EXPECT_TRUE(settings.saveTo(&passwords, &servers, false));
    EXPECT_EQ(passwords.written, QSet<QString>({"Settings", "Server0", "Server1"}));
    EXPECT_NE(file.readString("Server1", "PassWord", ""), secondBefore) << "its place in the chain moved";

    Settings loaded;
    Servers accounts;
    // Reading the whole chain from its start shows that the rewritten parts fit together; one
    // stale section would spoil the passwords after it.
    loaded.loadFrom(&file, &accounts);
    EXPECT_EQ(loaded.getCommon()->getProxyPassword(), "proxy");
    EXPECT_EQ(loaded.getCommon()->getSocksPassword(), "socks");
    ASSERT_EQ(accounts.count(), 2);
    EXPECT_EQ(account(accounts, 0)->login.password, "a longer first password");
    EXPECT_EQ(account(accounts, 1)->login.password, "same password");
    clear(accounts);
}

TEST_F(SettingsPassesTest, AFailedUpdateMarksTheWrittenSectionsAgainSoTheNextPassWritesThem)
{
    Settings settings;
    settings.getCommon()->setLanguage("de");
    window(settings, Settings::MainSection)->setShowToolbar(false);
    add(servers, "Home", "secret");
    settings.getSection(Settings::ServerSection)->setModified(true);

    MemIniFile file(iniPath());
    RecordingStore failing(file);
    // Makes the store's update fail after the sections were handed over, and the text becomes the
    // pass's error message.
    failing.failure = "The disk is full";
    EXPECT_FALSE(settings.saveTo(&failing, &servers, false));
    EXPECT_EQ(settings.getLastError(), "The disk is full");
    EXPECT_TRUE(settings.isModified());
    // Writing a section clears its mark, so after a failed update the marks must be set again or
    // the changes would be lost to the next pass. Only sections written in this pass are affected;
    // Detail was never changed and stays unmarked.
    for (int index : {Settings::CommonSection, Settings::MainSection, Settings::ServerSection})
        EXPECT_TRUE(settings.getSection(index)->isModified()) << index;
    EXPECT_FALSE(settings.getSection(Settings::DetailSection)->isModified());

    MemIniFile retry(iniPath());
    // A fresh recorder, so that its set holds only what the second pass writes.
    RecordingStore working(retry);
    EXPECT_TRUE(settings.saveTo(&working, &servers, false));
    EXPECT_EQ(working.written, QSet<QString>({"Settings", "MainWindow", "Server0"}));
    EXPECT_EQ(settings.getLastError(), "");
    Settings loaded;
    Servers accounts;
    // Opened anew from the path, so the checks see what reached the disk and not what the earlier
    // store object holds.
    MemIniFile reread(iniPath());
    loaded.loadFrom(&reread, &accounts);
    EXPECT_EQ(loaded.getCommon()->getLanguage(), "de");
    ASSERT_EQ(accounts.count(), 1);
    EXPECT_EQ(account(accounts, 0)->login.password, "secret");
    clear(accounts);
}

TEST_F(SettingsPassesTest, ASectionThatFailsGivesUnknownErrorWhileTheOthersAreStillSaved)
{
    Settings settings;
    settings.getCommon()->setLanguage("de");
    settings.getSection(Settings::ServerSection)->setModified(true);
    // Without account access the server section fails but supplies no message of its own, which is
    // why the pass reports the general text.
    SettingsServer::setAccountAccess(nullptr);
    MemIniFile file(iniPath());
    RecordingStore store(file);
    EXPECT_FALSE(settings.saveTo(&store, &servers, false));
    EXPECT_EQ(settings.getLastError(), "unknown error");
    // The update still runs after a section has failed; otherwise the language would not reach the
    // file.
    EXPECT_EQ(store.updates, 1);
    EXPECT_EQ(MemIniFile(iniPath()).readString("Settings", "Language", ""), "de");
}

TEST_F(SettingsPassesTest, AfterTheFinalSaveNothingIsWrittenAndTheAccountsAreGone)
{
    Settings settings;
    add(servers, "Home", "secret");
    settings.getSection(Settings::ServerSection)->setModified(true);
    // Writes the marked sections, closes the object and empties the account list, so pointers to
    // its accounts must not be used afterwards.
    settings.saveAndClose(&servers);
    EXPECT_TRUE(settings.isClosed());
    EXPECT_EQ(servers.count(), 0);
    const QByteArray hive = read(hivePath());
    EXPECT_TRUE(hive.contains("\"Description\"=\"Home\""));

    settings.getCommon()->setLanguage("de");
    // Once closed, a save reports success without writing. The language set above is dropped, and
    // a second close leaves the hive byte for byte the same.
    EXPECT_TRUE(settings.save(&servers));
    settings.saveAndClose(&servers);
    EXPECT_EQ(read(hivePath()), hive);
}

TEST_F(SettingsPassesTest, AnExportWritesEverySectionIntoANewFileAndLeavesValuesAndMarksAlone)
{
    const QString exportPath = QDir(programFolder.path()).filePath("edition.ini");
    QFile old(exportPath);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Leftover content that must vanish: an export replaces an existing file and does not merge
    // into it.
    old.write("[Stale]\r\nKey=1\r\n");
    old.close();

    Settings settings;
    settings.getCommon()->setSoundName("/usr/share/sounds/bell.wav");
    settings.getCommon()->setProxyPassword("proxy");
    add(servers, "Home", "secret")->setSoundName("/home/ann/ding.wav");
    settings.getSection(Settings::ServerSection)->setModified(true);
    ASSERT_TRUE(settings.save(&servers));

    window(settings, Settings::MainSection)->setShowToolbar(false); // pending
    // Taken after the pending change, to compare against once the export is done.
    const QByteArray hive = read(hivePath());
    ASSERT_TRUE(settings.exportTo(exportPath, &servers)) << settings.getLastError().toStdString();
    const QByteArray text = read(exportPath);
    EXPECT_FALSE(text.contains("Stale"));
    for (const char *section :
         {"[Settings]", "[NotifyWindow]", "[MainWindow]", "[DetailWindow]", "[Server0]", "[DeleteMails]"})
        EXPECT_TRUE(text.contains(section)) << section;
    // Sound paths shrink to their file name in the export, /usr/share/sounds/bell.wav to bell.wav,
    // while the settings in memory keep the full path.
    EXPECT_TRUE(text.contains("\r\nSoundName=bell.wav\r\n"));
    EXPECT_TRUE(text.contains("\r\nSoundName=ding.wav\r\n"));
    EXPECT_EQ(settings.getCommon()->getSoundName(), "/usr/share/sounds/bell.wav");
    // The export takes current values, so the unsaved ShowToolbar=0 is included although the hive
    // does not have it yet.
    EXPECT_TRUE(
        text.contains("[MainWindow]\r\nX=0\r\nY=0\r\nWidth=520\r\nHeight=320\r\nMaximized=0\r\nShowToolbar=0\r\n"));
    EXPECT_EQ(read(hivePath()), hive) << "the export is no save";
    // The pending mark has to survive the export, or the next save would skip this change; Detail
    // was exported as well but gains no mark.
    EXPECT_TRUE(window(settings, Settings::MainSection)->isModified());
    EXPECT_FALSE(window(settings, Settings::DetailSection)->isModified());
    ASSERT_TRUE(settings.save(&servers));
    EXPECT_TRUE(read(hivePath()).contains("\"ShowToolbar\"=\"0\"")) << "the next save writes the pending change";

    // The export's own chain reads back from its start.
    Settings portable;
    Servers accounts;
    MemIniFile exported(exportPath);
    portable.loadFrom(&exported, &accounts);
    EXPECT_EQ(portable.getCommon()->getProxyPassword(), "proxy");
    ASSERT_EQ(accounts.count(), 1);
    EXPECT_EQ(account(accounts, 0)->login.password, "secret");
    clear(accounts);

    // The export does not create missing folders: it returns false, sets an error text and leaves
    // no file behind.
    EXPECT_FALSE(settings.exportTo(QDir(programFolder.path()).filePath("missing/edition.ini"), &servers));
    EXPECT_NE(settings.getLastError(), "");
    EXPECT_FALSE(QFile::exists(QDir(programFolder.path()).filePath("missing/edition.ini")));
}

TEST_F(SettingsPassesTest, TheGlobalObjectLoadsAtStartAndSavesAtItsEndOnlyWithTheLoadFlag)
{
    {
        Settings settings;
        settings.getCommon()->setLanguage("de");
        add(servers, "Home", "secret");
        settings.getSection(Settings::ServerSection)->setModified(true);
        ASSERT_TRUE(settings.save(&servers));
    }
    const QByteArray before = read(hivePath());
    {
        // Each global object gets its own block because the save under test happens in its
        // destructor; the hive is read only after the block ends.
        GlobalSettings unloaded(false);
        EXPECT_EQ(unloaded.getServers()->count(), 0);
        EXPECT_EQ(unloaded.getCommon()->getLanguage(), "");
        unloaded.getCommon()->setLanguage("fr");
    }
    EXPECT_EQ(read(hivePath()), before) << "without the load flag nothing is saved";
    {
        GlobalSettings global(true);
        EXPECT_EQ(global.getCommon()->getLanguage(), "de");
        ASSERT_EQ(global.getServers()->count(), 1);
        EXPECT_EQ(account(*global.getServers(), 0)->login.password, "secret");
        global.getCommon()->setLanguage("it");
    }
    EXPECT_TRUE(read(hivePath()).contains("\"Language\"=\"it\""));
    {
        // Closing already saved and emptied the list, so the later change to "es" never reaches
        // the hive and "it" from the block before remains.
        GlobalSettings global(true);
        global.saveAndClose();
        EXPECT_EQ(global.getServers()->count(), 0);
        global.getCommon()->setLanguage("es");
    }
    EXPECT_TRUE(read(hivePath()).contains("\"Language\"=\"it\""))
        << "the destructor after the quit path writes nothing";
}

TEST_F(SettingsPassesTest, AStoreThatCannotBeReadStopsTheStartAndLeavesNoInstance)
{
    ASSERT_TRUE(QDir().mkpath(iniPath())); // a folder where the portable file belongs
    // The path exists, so it is chosen as the store, but a folder cannot be read as a file and the
    // constructor throws.
    EXPECT_THROW(GlobalSettings global(true), StoreError);
    // C++ runs no destructor for an object whose constructor threw, so construction itself must
    // leave this pointer null.
    EXPECT_EQ(GlobalSettings::instance, nullptr);

    Settings settings;
    settings.getCommon()->setLanguage("de");
    // The same obstacle in a save becomes a false result with an error text, and the change stays
    // marked for a later attempt.
    EXPECT_FALSE(settings.save(&servers)) << "a save reports it instead of throwing";
    EXPECT_FALSE(settings.getLastError().isEmpty());
    EXPECT_TRUE(settings.isModified());
}

TEST_F(SettingsPassesTest, TheGlobalObjectReadsTheCachedMailsOfItsAccountsThroughTheCacheItInstalls)
{
    QTemporaryDir data;
    // Process-wide, so it is set back at the end of the test.
    MailStore::setDataFolderForTesting(data.path());
    {
        Settings settings;
        FakeAccount *home = add(servers, "Home", "secret");
        settings.getSection(Settings::ServerSection)->setModified(true);
        ASSERT_TRUE(settings.save(&servers));
        std::unique_ptr<Mail> mail(home->getMailList().createMail());
        mail->setUid("uid-1");
        mail->getSource().setText("Subject: Lunch\r\nFrom: ann@example.org\r\n\r\nAt noon?\r\n");
        ASSERT_TRUE(MailStore::save(MailStore::getDataFolder(), mail.get()));
        // The mail was created by the account's list, so it is freed before clear() deletes that
        // account.
        mail.reset();
        clear(servers); // the ids are free again
    }
    {
        // Loading the accounts also brings in the mail saved above, its subject taken from the
        // stored source. The cache is installed only while this object lives.
        GlobalSettings global(true);
        EXPECT_NE(MailCache::installed(), nullptr);
        ASSERT_EQ(global.getServers()->count(), 1);
        MailList &mails = global.getServers()->get(0)->getMailList();
        ASSERT_EQ(mails.count(), 1);
        EXPECT_EQ(mails.get(0)->getSubject(), "Lunch");
    }
    EXPECT_EQ(MailCache::installed(), nullptr);
    MailStore::setDataFolderForTesting({});
}

TEST_F(SettingsPassesTest, AddingRemovingOrMovingAnAccountIsWrittenAtTheNextSave)
{
    {
        Settings settings;
        add(servers, "Home", "one");
        settings.getSection(Settings::ServerSection)->setModified(true);
        ASSERT_TRUE(settings.save(&servers));
    }
    // Reads the descriptions back from the hive through objects of its own, so the result shows
    // what was stored and not what the global object holds.
    const auto descriptions = [this] {
        Settings settings;
        RegistryStore hive(hivePath());
        Servers loaded;
        settings.loadFrom(&hive, &loaded);
        QStringList names;
        for (int i = 0; i < loaded.count(); ++i)
            names << loaded.get(i)->getDescription();
        clear(loaded);
        return names;
    };
    struct Change
    {
        const char *what;
        std::function<void(GlobalSettings &)> apply;
        QStringList expected;
    };
    // The order matters, as each change starts from what the previous one saved: Home, then Home
    // and Work, then Work and Home after moving index 1 to 0, then Home alone after removing index
    // 0.
    const std::vector<Change> changes = {
        {"append", [&](GlobalSettings &g) { add(*g.getServers(), "Work", "two"); }, {"Home", "Work"}},
        {"move", [](GlobalSettings &g) { g.getServers()->move(1, 0); }, {"Work", "Home"}},
        {"remove",
         [](GlobalSettings &g) {
             // Fetched before the removal, since afterwards index 0 belongs to the next account.
             BasePropertyServer *gone = g.getServers()->get(0);
             g.getServers()->remove(0);
             delete gone;
         },
         {"Home"}},
    };
    for (const Change &change : changes) {
        GlobalSettings global(true);
        change.apply(global);
        // No mark is set by hand here: unlike a plain Servers list, the global object's list marks
        // the settings when accounts are added, moved or removed.
        EXPECT_TRUE(global.isModified()) << change.what;
        ASSERT_TRUE(global.save()) << change.what;
        EXPECT_EQ(descriptions(), change.expected) << change.what;
        global.saveAndClose();
    }
}
