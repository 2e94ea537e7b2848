/*
 * Checks the state that belongs to the whole program and not to one settings object: the test for
 * private addresses, the mail counters, the terminating flag and the portable mode. The counters
 * and the flag are static and shared by all threads, so they are also used from worker threads.
 * The portable mode is not stored but follows from a file beside the executable.
 */
#include "Settings/GlobalSettings.h"
#include "Settings/Settings.h"

#include "Platform/AppPaths.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <thread>
#include <vector>

TEST(ProgramState, PrivateAddresses)
{
    const std::pair<const char *, bool> cases[] = {
        {"127.1.2.3", true},      {"10.255.255.255", true}, {"172.16.0.1", true},   {"172.31.255.255", true},
        {"192.168.100.1", true},  {"10.0.0.0", true},       {"172.32.0.1", false},  {"172.15.255.255", false},
        {"192.169.0.1", false},   {"11.0.0.1", false},      {"169.254.1.1", false}, {"203.0.113.7", false},
        {"9.255.255.255", false},
    };
    for (const auto &[text, isPrivate] : cases)
        EXPECT_EQ(GlobalSettings::isPrivateAddress(inet_addr(text)), isPrivate) << text;
}

TEST(ProgramState, CountersLoseNoCountAcrossThreads)
{
    // The counters may already hold counts from earlier tests, so only the difference is checked:
    // 4 threads times 10000 gives 40000.
    const qint32 queriedBefore = GlobalSettings::getQueriedMailCount();
    const qint32 deletedBefore = GlobalSettings::getDeletedMailCount();
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([] {
            for (int i = 0; i < 10000; ++i) {
                GlobalSettings::countQueriedMail();
                GlobalSettings::countDeletedMail();
            }
        });
    for (auto &w : workers)
        w.join();
    EXPECT_EQ(GlobalSettings::getQueriedMailCount() - queriedBefore, 40000);
    EXPECT_EQ(GlobalSettings::getDeletedMailCount() - deletedBefore, 40000);
}

TEST(ProgramState, TerminatingStaysSetOnceSet)
{
    // The flag cannot be taken back, so it is set in a child process and the other tests never see
    // it. The exit code is 0 only if the flag was clear at first and then seen by both threads.
    EXPECT_EXIT(
        {
            const bool before = GlobalSettings::isTerminating();
            GlobalSettings::setTerminating();
            bool seenByWorker = false;
            std::thread([&] { seenByWorker = GlobalSettings::isTerminating(); }).join();
            std::_Exit(!before && seenByWorker && GlobalSettings::isTerminating() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ProgramState, PortableWhileTheIniFileExistsBesideTheExecutable)
{
    QTemporaryDir folder;
    AppPaths::setExecutableFolderForTesting(folder.path());
    EXPECT_EQ(Settings::getIniFileName(), folder.filePath(QStringLiteral("velmorant.ini")));
    EXPECT_FALSE(Settings::isPortable());
    QFile ini(Settings::getIniFileName());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The file stays empty; its existence alone decides.
    ini.close();
    EXPECT_TRUE(Settings::isPortable());
    ini.remove();
    EXPECT_FALSE(Settings::isPortable());
    AppPaths::setExecutableFolderForTesting({});
}
