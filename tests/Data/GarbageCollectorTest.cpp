/*
 * Checks when objects handed to the collector are deleted, and in which order. The tracked mails
 * and accounts write their destruction to the fixture's log, so the tests read the log and never
 * touch a freed object. Pending objects go with an unlock that leaves no user registered, or with
 * the collector itself.
 */
#include "Accounts/GarbageCollector.h"
#include "MailModelTestSupport.h"

#include <gtest/gtest.h>

// These run on the main thread, where an unlock frees at once.
class GarbageCollectorOnMainThread : public ::testing::Test
{
protected:
    // The mail belongs to no account, so it leaks unless it is handed to a collector.
    Mail *mail(const char *uid) { return new TrackedMail(nullptr, freed, QString::fromLatin1(uid)); }

    FreeLog freed;
};

TEST_F(GarbageCollectorOnMainThread, AddFreesNothingTheNextUnlockFreesEvenOfAnUnknownId)
{
    GarbageCollector collector;
    collector.add(mail("a"));
    EXPECT_EQ(freed.mails, 0);
    collector.unlock(77);
    EXPECT_EQ(freed.mails, 1);
}

TEST_F(GarbageCollectorOnMainThread, NothingIsFreedWhileAnyUserIsRegistered)
{
    GarbageCollector collector;
    collector.lock(5);
    collector.lock(9);
    collector.add(mail("a"));
    collector.unlock(5);
    collector.unlock(123); // unknown while others are registered: changes nothing
    EXPECT_EQ(freed.mails, 0);
    collector.unlock(9);
    EXPECT_EQ(freed.mails, 1);
}

TEST_F(GarbageCollectorOnMainThread, UsersOfOneIdCountSeparately)
{
    GarbageCollector collector;
    collector.lock(GarbageCollector::previewUser); // two preview readers share id 0
    collector.lock(GarbageCollector::previewUser);
    collector.add(mail("a"));
    collector.unlock(GarbageCollector::previewUser);
    EXPECT_EQ(freed.mails, 0) << "the second reader still uses the mail";
    collector.unlock(GarbageCollector::previewUser);
    EXPECT_EQ(freed.mails, 1);
    collector.unlock(GarbageCollector::previewUser); // more unlocks than locks do no harm
    collector.lock(GarbageCollector::previewUser);
    collector.add(mail("b"));
    collector.unlock(GarbageCollector::previewUser);
    EXPECT_EQ(freed.mails, 2);
}

TEST_F(GarbageCollectorOnMainThread, FreesMailsBeforeAccountsInTheOrderHandedOver)
{
    GarbageCollector collector;
    auto *account = new TrackedServer(freed);
    // The id is read now because the account no longer exists when the order is compared.
    const QString accountEntry = QStringLiteral("server:") + QString::number(account->getUniqueId());
    // This mail is owned by the account's list and goes down with the account, hence its place
    // after the account's own entry.
    account->getMailList().append(new TrackedMail(account, freed, QStringLiteral("in-account")));
    collector.addServer(account);
    collector.add(mail("first"));
    collector.add(mail("second"));
    collector.unlock(1);
    EXPECT_EQ(freed.order, (QStringList{QStringLiteral("mail:first"), QStringLiteral("mail:second"), accountEntry,
                                        QStringLiteral("mail:in-account")}));
}

TEST_F(GarbageCollectorOnMainThread, TheDestructorFreesWhatIsPendingLastFirst)
{
    {
        GarbageCollector collector;
        // This user is never unlocked: the destructor frees what is pending without waiting for
        // registered users.
        collector.lock(3);
        collector.add(mail("first"));
        collector.add(mail("second"));
        collector.addServer(new TrackedServer(freed));
    }
    EXPECT_EQ(freed.mails, 2);
    EXPECT_EQ(freed.servers, 1);
    // Last first is the reverse of the order an unlock uses. The account's entry is left out of
    // this comparison and covered by the count above.
    EXPECT_EQ(freed.order.mid(0, 2), (QStringList{QStringLiteral("mail:second"), QStringLiteral("mail:first")}));
}
