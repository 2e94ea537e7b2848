/*
 * Checks the names a thread carries: a short one for the system, the full one in the registry and
 * one for crash reports, both limited ones cut without splitting a UTF-8 character. Worker threads
 * name themselves and store what they read in the test's locals, which are checked after the join.
 * The registry's ids are also tested for liveness and for staying distinct.
 */
#include "Platform/ThreadNames.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <string>
#include <thread>

TEST(ThreadNames, SystemNameIsCutAtACharacterBoundary)
{
    // The limit is 15 bytes, which leaves room for the terminating zero in Linux's 16-byte thread
    // name; the 17 letters here lose their last two.
    EXPECT_EQ(ThreadNames::systemName(QStringLiteral("deleteQueryThread")), QByteArray("deleteQueryThre"));
    EXPECT_EQ(ThreadNames::systemName(QStringLiteral("short")), QByteArray("short"));
    // 14 ASCII bytes and a two-byte character: the character would not fit whole.
    EXPECT_EQ(ThreadNames::systemName(QStringLiteral("abcdefghijklmnä")), QByteArray("abcdefghijklmn"));
    // A character outside the BMP (surrogate pair, four UTF-8 bytes) is never split.
    EXPECT_EQ(ThreadNames::systemName(QStringLiteral("Konto 1 😀 Post")), QByteArray("Konto 1 \xF0\x9F\x98\x80 Po"));
}

TEST(ThreadNames, NameIsVisibleToTheSystemAndRegisteredUntilTheThreadEnds)
{
    ThreadRegistry::ThreadId id = 0;
    char systemName[32] = {};
    QString registered;
    std::thread worker([&] {
        ThreadNames::nameCurrentThread(QStringLiteral("Mailbox at example.org"));
        id = ThreadRegistry::currentId();
        pthread_getname_np(pthread_self(), systemName, sizeof systemName);
        // Has to be read inside the worker, because the entry is gone once the thread has ended.
        registered = ThreadNames::nameOf(id);
    });
    worker.join();
    EXPECT_STREQ(systemName, "Mailbox at exam");
    EXPECT_EQ(registered, QStringLiteral("Mailbox at example.org"));
    EXPECT_TRUE(ThreadNames::nameOf(id).isEmpty()) << "an ended thread's name is dropped";
    EXPECT_FALSE(ThreadRegistry::isAlive(id));
}

TEST(ThreadRegistry, IdsAreNeverReusedAndTrackLiveness)
{
    const auto mainId = ThreadRegistry::currentId();
    EXPECT_NE(mainId, 0u);
    EXPECT_EQ(ThreadRegistry::currentId(), mainId);
    EXPECT_TRUE(ThreadRegistry::isAlive(mainId));

    ThreadRegistry::ThreadId first = 0, second = 0;
    std::thread([&] { first = ThreadRegistry::currentId(); }).join();
    // Starts only after the first thread was joined, when the system may hand out the same native
    // thread id again; the registry's id must differ all the same.
    std::thread([&] { second = ThreadRegistry::currentId(); }).join();
    EXPECT_NE(first, second);
    EXPECT_FALSE(ThreadRegistry::isAlive(first));
    EXPECT_FALSE(ThreadRegistry::isAlive(second));
}

TEST(ThreadNames, CrashReportNameIsTheThreadsOwnAndCutAtACharacterBoundary)
{
    std::string unnamed;
    std::string named;
    std::string longName;
    std::thread worker([&] {
        // Taken before the thread names itself, so it shows that an unnamed thread reports an
        // empty string.
        unnamed = ThreadNames::currentNameForCrashReport();
        ThreadNames::nameCurrentThread(QStringLiteral("Konto ä"));
        named = ThreadNames::currentNameForCrashReport();
        // 62 ASCII bytes and a two-byte character: the character would pass the 63-byte limit.
        ThreadNames::nameCurrentThread(QString(62, QLatin1Char('x')) + QStringLiteral("ä"));
        longName = ThreadNames::currentNameForCrashReport();
    });
    worker.join();
    EXPECT_EQ(unnamed, "");
    EXPECT_EQ(named, "Konto \xC3\xA4");
    EXPECT_EQ(longName, std::string(62, 'x'));
    // Asked on the main thread, which must not see the name the worker gave itself.
    EXPECT_NE(std::string(ThreadNames::currentNameForCrashReport()), named);
}
