/*
 * Runs repeated exports on a second thread against edits and saves on the main thread, then reads
 * the exports and the final saved settings back. Each account's password is built from its user
 * name, so a file can be checked by itself, whichever moment it caught. The passwords in a file
 * are enciphered as one chain, so a reader must decipher them in the order they were written. The
 * counters are looked at after the exporter thread has been joined.
 */
#include "FakeAccounts.h"

#include "Accounts/Servers.h"
#include "Platform/AppPaths.h"
#include "Platform/Stores/MemIniFile.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "support/XdgFixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The portable edition exports on its own thread while the main thread keeps
// changing and saving: the passes must not interleave (one cipher chain) and no
// change may be lost.
TEST(ExportRace, ASaveRacingAnExportLosesNothingAndBothFilesReadBack)
{
    XdgFixture xdg;
    QTemporaryDir folder;
    AppPaths::setExecutableFolderForTesting(folder.path());
    // In place before the settings exist and destroyed after them, so the account sections can
    // reach the fake accounts for the whole life of the settings.
    FakeAccessScope scope;
    GlobalSettings global(false);
    Servers &servers = *global.getServers();
    for (const char *name : {"first", "second", "third"}) {
        auto *account = new FakeAccount(AccountAccess::Type::Pop3, -1);
        account->setDescription(name);
        account->login = {"pop.example", name, QStringLiteral("password of ") + name};
        servers.append(account);
    }
    global.getSection(Settings::ServerSection)->setModified(true);
    ASSERT_TRUE(global.save());

    constexpr int exports = 25;
    std::atomic<int> exportFailures{0};
    std::atomic<int> unreadable{0};
    std::thread exporter([&] {
        for (int i = 0; i < exports; ++i) {
            // Two names take turns, so from the third export on an existing file is replaced: 13
            // exports go to export0.ini and 12 to export1.ini.
            const QString path = QDir(folder.path()).filePath(QStringLiteral("export%1.ini").arg(i % 2));
            if (!global.exportTo(path)) {
                ++exportFailures;
                continue;
            }
            // Read back as a portable edition would: one chain from its start.
            Crypt crypt;
            MemIniFile ini(path);
            // The results of these two are not used, but the calls are needed: the proxy passwords
            // come before the accounts in the chain, and leaving them out would make the account
            // passwords unreadable.
            crypt.decryptText(ini.readString("Settings", "ProxyPassword", ""));
            crypt.decryptText(ini.readString("Settings", "SocksPassword", ""));
            for (int a = 0; a < 3; ++a) {
                const QString user = ini.readString(QStringLiteral("Server%1").arg(a), "UserName", "");
                const QString password =
                    crypt.decryptText(ini.readString(QStringLiteral("Server%1").arg(a), "PassWord", ""));
                // Name and password come from the same section of the same file, so a mix of two
                // passes or a broken chain shows up here as a mismatch.
                if (password != "password of " + user)
                    ++unreadable;
            }
        }
    });

    int saveFailures = 0;
    for (int i = 0; i < 60; ++i) {
        global.getCommon()->setLanguage(QStringLiteral("lang%1").arg(i));
        global.getCommon()->setProxyPassword(QStringLiteral("proxy%1").arg(i));
        // The rounds go through the three accounts in turn, so each is written 20 times.
        auto *account = dynamic_cast<FakeAccount *>(servers.get(i % 3));
        {
            // The export reads these fields from the other thread under the same lock. It is
            // released before the save, which needs it on this thread and would otherwise wait for
            // itself.
            std::lock_guard guard(account->fieldsLock);
            account->login.password = "password of " + account->login.userName;
        }
        // The password was written straight into the field, which tells the settings nothing, so
        // the section is marked by hand.
        global.getSection(Settings::ServerSection)->setModified(true);
        if (!global.save())
            ++saveFailures;
    }
    exporter.join();
    EXPECT_EQ(exportFailures.load(), 0);
    EXPECT_EQ(unreadable.load(), 0);
    EXPECT_EQ(saveFailures, 0);
    // The last save came after the last change, so a section still marked here would mean that the
    // racing export had disturbed the bookkeeping.
    EXPECT_FALSE(global.isModified());

    // A second settings object reads the stored data afresh; the last round was 59, hence "lang59"
    // and "proxy59".
    Settings loaded;
    Servers accounts;
    loaded.load(&accounts);
    EXPECT_EQ(loaded.getCommon()->getLanguage(), "lang59");
    EXPECT_EQ(loaded.getCommon()->getProxyPassword(), "proxy59");
    ASSERT_EQ(accounts.count(), 3);
    for (int a = 0; a < 3; ++a) {
        const auto *account = dynamic_cast<FakeAccount *>(accounts.get(a));
        EXPECT_EQ(account->login.password, "password of " + account->login.userName);
    }
    loaded.saveAndClose(&accounts);
    AppPaths::setExecutableFolderForTesting({});
}
