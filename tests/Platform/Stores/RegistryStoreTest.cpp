/*
 * Checks the store that keeps settings as a registry file in text form. Sections become keys below
 * the program's own key, and values are typed as strings or dwords. updateFile takes a lock file,
 * merges the pending changes with what is on disk and writes the result, so several stores and
 * even several processes can share one hive. The tests look at the written bytes, the file modes,
 * failed writes, a lock that stays taken and writers running at the same time.
 */
#include "Platform/Stores/RegistryStore.h"

#include "FileSizeLimit.h"
#include "support/XdgFixture.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives 0 when the file is missing, which matches none of the modes expected in the tests.
unsigned modeOf(const QString &path)
{
    struct stat info
    {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

TEST(RegistryStore, TheUsersHiveLivesInTheXdgConfigFolderOwnerOnly)
{
    // Has to exist before the store, because the default hive path is derived from the folders it
    // sets up.
    XdgFixture xdg;
    EXPECT_EQ(RegistryStore::defaultHiveFile(), xdg.path("config/Kestrovan/Velmorant/settings.reg"));
    RegistryStore store;
    // The hive does not exist yet; reading from it gives the default and is no error.
    EXPECT_EQ(store.readString("Settings", "Language", "none"), "none");
    store.writeString("Settings", "Language", "de");
    store.updateFile();

    const QString hive = xdg.path("config/Kestrovan/Velmorant/settings.reg");
    EXPECT_EQ(readFile(hive), QByteArray("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\Settings]"
                                         "\r\n\"Language\"=\"de\"\r\n\r\n"));
    EXPECT_EQ(modeOf(hive), 0600u);
    EXPECT_EQ(modeOf(xdg.path("config/Kestrovan/Velmorant")), 0700u);
    // A fresh store reads from disk, and section and value names match in any case.
    EXPECT_EQ(RegistryStore().readString("SETTINGS", "language", ""), "de");
}

TEST(RegistryStore, EveryFolderItCreatesIsOwnerOnlyWhateverTheUmask)
{
    XdgFixture xdg;
    // With a umask of 0 the system takes no bits away, so 0700 can only come from the mode the
    // store asks for. The umask belongs to the whole process and is put back before the checks.
    const mode_t previous = ::umask(0);
    RegistryStore store(xdg.path("config/a/b/settings.reg"));
    store.writeString("Settings", "Language", "de");
    store.updateFile();
    ::umask(previous);
    for (const char *folder : {"config/a", "config/a/b"})
        EXPECT_EQ(modeOf(xdg.path(folder)), 0700u) << folder;
}

TEST(RegistryStore, TypedValuesAndTheirStorageForms)
{
    XdgFixture xdg;
    // Holds strings and one dword so that each read function meets a value of the other type. The
    // dword fffffffe is -2 as a signed 32-bit number, and read as a string it comes out in
    // decimal.
    xdg.write("hive.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\S]\r\n"
                          "\"AsText\"=\"42\"\r\n\"NotNumber\"=\"4x\"\r\n\"Word\"=dword:fffffffe\r\n"
                          "\"Two\"=\"2\"\r\n");
    RegistryStore store(xdg.path("hive.reg"));
    EXPECT_EQ(store.readInteger("S", "AsText", 0), 42);
    EXPECT_EQ(store.readInteger("S", "NotNumber", 7), 7);
    EXPECT_EQ(store.readInteger("S", "Word", 0), -2);
    EXPECT_EQ(store.readString("S", "Word", ""), "-2");
    EXPECT_TRUE(store.readBool("S", "Two", false));
    EXPECT_TRUE(store.readBool("S", "Word", false));
    // 4x is not a number, not even in part: the default is returned and not 4.
    EXPECT_FALSE(store.readBool("S", "NotNumber", false));

    // Lands in the existing section S in spite of the case. Integers are stored as dwords, and 995
    // is 3e3 in hex, while the boolean is stored as the string 1.
    store.writeInteger("s", "Port", 995);
    store.writeBool("S", "SSL", true);
    store.writeString("S", "ASTEXT", "43"); // an existing value keeps its name
    store.updateFile();
    const QByteArray text = readFile(xdg.path("hive.reg"));
    EXPECT_TRUE(text.contains("\"Port\"=dword:000003e3\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"SSL\"=\"1\"\r\n"));
    EXPECT_TRUE(text.contains("\"AsText\"=\"43\"\r\n"));
}

TEST(RegistryStore, EraseSectionTakesItsSubkeysAndDeleteKeyOneValue)
{
    XdgFixture xdg;
    RegistryStore store(xdg.path("hive.reg"));
    store.writeString("Server0", "Description", "a");
    // The backslash makes Old a subkey of Server0, which has to go when Server0 is erased.
    store.writeString("Server0\\Old", "X", "y");
    store.writeString("Server1", "Description", "b");
    store.writeInteger("Server1", "Port", 110);
    store.eraseSection("SERVER0");
    store.deleteKey("server1", "PORT");
    EXPECT_FALSE(store.valueExists("Server0", "Description"));
    EXPECT_FALSE(store.valueExists("Server0\\Old", "X"));
    EXPECT_FALSE(store.valueExists("Server1", "Port"));
    EXPECT_TRUE(store.valueExists("Server1", "Description"));
    store.updateFile();
    // Looks at the disk through a new store, as the checks above only prove what the old one holds
    // in memory.
    const RegistryStore reread(xdg.path("hive.reg"));
    EXPECT_FALSE(reread.valueExists("Server0", "Description"));
    EXPECT_EQ(reread.readString("Server1", "Description", ""), "b");
}

TEST(RegistryStore, AFailedWriteKeepsTheOldFileAndTheChangesForTheNextTry)
{
    XdgFixture xdg;
    const QString hive = xdg.path("hive.reg");
    {
        RegistryStore store(hive);
        store.writeString("S", "K", "old");
        store.updateFile();
    }
    const QByteArray old = readFile(hive);

    RegistryStore store(hive);
    store.writeString("S", "K", QString(4096, u'n'));
    {
        // Leaves room for the old contents and 100 bytes more, far too little for 4096 characters.
        const FileSizeLimit diskFull(static_cast<rlim_t>(old.size() + 100));
        EXPECT_THROW(store.updateFile(), StoreError);
    }
    EXPECT_EQ(readFile(hive), old);
    // Nothing is written to the store again: the change from before the failure must still be
    // pending.
    store.updateFile();
    EXPECT_EQ(RegistryStore(hive).readString("S", "K", "").size(), 4096);

    // A folder that cannot be made.
    xdg.write("blocker", "a file where a folder should be");
    // The parent of this hive is a plain file, so the folder cannot be made, not even by root.
    RegistryStore blocked(xdg.path("blocker/hive.reg"));
    blocked.writeString("S", "K", "v");
    EXPECT_THROW(blocked.updateFile(), StoreError);
}

TEST(RegistryStore, ALockHeldTooLongIsReported)
{
    XdgFixture xdg;
    const QString hive = xdg.path("hive.reg");
    // Takes the lock under the name the store uses, the hive file plus .lock, and so stands in for
    // another program that is busy writing.
    QLockFile other(hive + ".lock");
    ASSERT_TRUE(other.tryLock());
    // A wait of 50 milliseconds keeps the test short; updateFile gives up after it and throws.
    RegistryStore store(hive, std::chrono::milliseconds(50));
    store.writeString("S", "K", "v");
    EXPECT_THROW(store.updateFile(), StoreError);
    other.unlock();
    // The same store succeeds once the lock is free, so its change outlived the failed try.
    EXPECT_NO_THROW(store.updateFile());
    EXPECT_EQ(RegistryStore(hive).readString("S", "K", ""), "v");
}

TEST(RegistryStore, TwoStoresOnOneHiveKeepEachOthersChanges)
{
    XdgFixture xdg;
    const QString hive = xdg.path("hive.reg");
    RegistryStore first(hive);
    // Both stores are opened before either writes, so the second knows nothing of Language when it
    // saves. It must put its own two values on top of the file as it then is, not replace the file
    // with its own view.
    RegistryStore second(hive);
    first.writeString("Settings", "Language", "de");
    second.writeString("MainWindow", "Left", "10");
    second.writeString("Settings", "FontName", "Mono");
    first.updateFile();
    second.updateFile();
    EXPECT_EQ(second.readString("Settings", "Language", ""), "de") << "the merged hive is what the store now reads";
    const RegistryStore reread(hive);
    EXPECT_EQ(reread.readString("Settings", "Language", ""), "de");
    EXPECT_EQ(reread.readString("Settings", "FontName", ""), "Mono");
    EXPECT_EQ(reread.readString("MainWindow", "Left", ""), "10");
}

TEST(RegistryStore, ProcessesWritingAtOnceLoseNothing)
{
    XdgFixture xdg;
    const QString hive = xdg.path("hive.reg");
    constexpr int writers = 3;
    constexpr int count = 25;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int p = 0; p < writers; ++p) {
        processes.push_back(std::make_unique<QProcess>());
        // The helper program gets the hive, a prefix for its value names and the number of rounds.
        processes.back()->start(REGISTRY_WRITER, {hive, QStringLiteral("p%1-").arg(p), QString::number(count)});
    }
    for (int i = 0; i < count; ++i) {
        // A new store in every round makes each update start from the file as the other writers
        // left it.
        RegistryStore store(hive);
        store.writeInteger("Counters", QStringLiteral("self-%1").arg(i), i);
        store.updateFile();
    }
    for (auto &process : processes) {
        ASSERT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    const RegistryStore result(hive);
    // The default of -1 is never written as a counter, so a lost value shows up as such.
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(result.readInteger("Counters", QStringLiteral("self-%1").arg(i), -1), i);
        for (int p = 0; p < writers; ++p)
            EXPECT_EQ(result.readInteger("Counters", QStringLiteral("p%1-%2").arg(p).arg(i), -1), i) << p;
    }
    // Each helper also keeps rewriting one value of its own in Shared. The last of 25 rounds,
    // counted from 0, must have left 24.
    for (int p = 0; p < writers; ++p)
        EXPECT_EQ(result.readString("Shared", QStringLiteral("p%1-").arg(p), ""), QString::number(count - 1));
}
