/*
 * Exercises an account object through its public methods: starting values, id allocation, the
 * watchdog and other counters, and the events it raises. The accounts are plain objects that
 * belong to no account list. Ids are handed out from state shared by the whole process, so the id
 * test relies on the order in which it creates and destroys accounts, while the other tests pass
 * -1 and do not look at the id they get.
 */
#include "Accounts/BasePropertyServer.h"
#include "MailModelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(BasePropertyServer, StartsWithTheDocumentedValues)
{
    BasePropertyServer account(-1);
    EXPECT_EQ(account.getMode(), QueryMode::Automatic);
    EXPECT_EQ(account.getColor(), 0xFFFFFFu);
    EXPECT_EQ(account.getInterval(), 0);
    EXPECT_EQ(account.getResumeInterval(), 0);
    EXPECT_EQ(account.getCountdown(), 0);
    EXPECT_EQ(account.getErrorState(), 0);
    EXPECT_FALSE(account.isNotified());
    EXPECT_FALSE(account.getSyncReadStatus());
    EXPECT_EQ(account.getMailCount(), 0);
    EXPECT_FALSE(account.getDeleteQueue().notEmpty());
    // Comparing addresses shows that the two queues are separate objects; two empty queues would
    // look equal by content.
    EXPECT_NE(&account.getDeleteQueue(), &account.getRetrieveQueue());
    // The mail is never appended to the list, so the test owns it and has to free it.
    std::unique_ptr<Mail> mail(account.getMailList().createMail());
    EXPECT_EQ(mail->getServer(), &account);
}

TEST(BasePropertyServer, QueryLogKeepsTheNewest101Lines)
{
    BasePropertyServer account(-1);
    for (int i = 0; i < 150; ++i)
        account.getQueryLog().add(QString::number(i));
    QStringList lines;
    account.getQueryLog().copyTo(lines);
    ASSERT_EQ(lines.size(), 101);
    EXPECT_EQ(lines.first(), QStringLiteral("49"));
}

TEST(BasePropertyServer, UniqueIdsFollowTheCounterAndAreNeverShared)
{
    // The counter is process-wide: work above anything other tests created.
    auto first = std::make_unique<BasePropertyServer>(1000);
    EXPECT_EQ(first->getUniqueId(), 1000);
    BasePropertyServer next(-1);
    EXPECT_EQ(next.getUniqueId(), 1001);
    // Zero asks for a generated id just as -1 does.
    BasePropertyServer zero(0);
    EXPECT_EQ(zero.getUniqueId(), 1002);
    BasePropertyServer low(3);
    EXPECT_EQ(low.getUniqueId(), 3) << "an explicit free id is kept";
    BasePropertyServer afterLow(-1);
    EXPECT_EQ(afterLow.getUniqueId(), 1003) << "a lower explicit id leaves the counter";

    // An id another living account holds would share its cache folder.
    BasePropertyServer clash(1000);
    // 1000 is still held by the first account, so the request is answered with the next generated
    // id instead of failing.
    EXPECT_EQ(clash.getUniqueId(), 1004);
    BasePropertyServer clashLow(3);
    EXPECT_EQ(clashLow.getUniqueId(), 1005);

    // This account lives on the heap so that it can end before the others; its destruction gives
    // 1000 back.
    first.reset();
    BasePropertyServer reused(1000);
    EXPECT_EQ(reused.getUniqueId(), 1000) << "free again once its account is gone";
}

TEST(BasePropertyServer, WatchdogFiresOnceOnTheTickThatReachesZero)
{
    BasePropertyServer account(-1);
    // Ticks 1 to 59 return false and the 60th returns true. Later ticks stay false until
    // resetWatchdog starts a new run of 60.
    for (int i = 1; i < 60; ++i)
        ASSERT_FALSE(account.decrementWatchdog()) << "tick " << i;
    EXPECT_TRUE(account.decrementWatchdog());
    EXPECT_FALSE(account.decrementWatchdog());
    EXPECT_FALSE(account.decrementWatchdog());
    account.resetWatchdog();
    for (int i = 1; i < 60; ++i)
        account.decrementWatchdog();
    EXPECT_TRUE(account.decrementWatchdog());
}

TEST(BasePropertyServer, CountersAndIntervals)
{
    BasePropertyServer account(-1);
    // The countdown starts at 0 and is not clamped there.
    account.decrementCountdown();
    EXPECT_EQ(account.getCountdown(), -1);
    account.decrementCountdown();
    EXPECT_EQ(account.getCountdown(), -2);
    account.incrementNewCount();
    account.incrementNewCount();
    EXPECT_EQ(account.getNewCount(), 2);
    account.setIntervals(5, -1);
    EXPECT_EQ(account.getInterval(), 5);
    EXPECT_EQ(account.getResumeInterval(), -1);
}

TEST(BasePropertyServer, StatusChangesAndCheckEndsRaiseEventsOutsideTheLock)
{
    BasePropertyServer account(-1);
    account.setStatusText(QStringLiteral("quiet")); // no handler yet: only stored
    account.fireQueryFinished();
    EXPECT_EQ(account.getStatusText(), QStringLiteral("quiet"));

    std::vector<ServerEvent> events;
    QString seenText;
    int mailEvents = 0;
    // The handler reads the text back from the account while the event is being raised, so the new
    // text must be stored by then and the account's lock released.
    account.setCallbacks(
        [&](BasePropertyServer *server, ServerEvent event) {
            EXPECT_EQ(server, &account);
            events.push_back(event);
            seenText = server->getStatusText();
            return false; // ignored
        },
        [&](Mail *, MailEvent) {
            ++mailEvents;
            return true;
        });
    account.setStatusText(QStringLiteral("Connecting to server..."));
    account.setStatusText(QStringLiteral("Connecting to server..."));
    account.fireQueryFinished();
    // Setting the same text again still raises an event, and nothing is delivered late for the
    // calls made before the handlers were set.
    EXPECT_EQ(events, (std::vector<ServerEvent>{ServerEvent::ServerChanged, ServerEvent::ServerChanged,
                                                ServerEvent::QueryFinished}));
    EXPECT_EQ(seenText, QStringLiteral("Connecting to server..."));

    Mail *mail = account.getMailList().createMail();
    account.getMailList().append(mail);
    account.getMailList().notifyChanged(mail);
    EXPECT_EQ(mailEvents, 1) << "the mail handler went to the mail list";
}
