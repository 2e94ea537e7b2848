/*
 * Checks the list of an account's mails: lookup by index, id and identity, the ways mails are
 * added, and what happens to those removed. A removed mail leaves the list first and is then
 * passed to the event handler; a handler that returns true has taken the mail over, and without a
 * handler the list deletes it. The fixture's handler records each event and deletes removed mails
 * itself. The mails log their own freeing, so the tests can count who was deleted and when.
 */
#include "Accounts/MailList.h"
#include "MailModelTestSupport.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

namespace {

// After a MailRemoved event the fixture has already deleted the mail, so this pointer may be
// compared but not followed.
struct Event
{
    Mail *mail;
    MailEvent event;
};

// A list whose handler records the events and frees removed mails itself.
class ListWithHandler : public ::testing::Test
{
protected:
    ListWithHandler() : list(nullptr)
    {
        list.setEventHandler([this](Mail *mail, MailEvent event) {
            // The id has to be noted before the delete, as the mail can't be asked for it later.
            events.push_back({mail, event});
            if (event == MailEvent::MailRemoved) {
                removedUids.append(mail->getUid());
                delete mail;
            }
            return true;
        });
    }

    // The list owns the returned mail. The default number -1 means unnumbered, so removeUnnumbered
    // would take such a mail out.
    Mail *add(const QString &uid, int number = -1)
    {
        Mail *mail = new TrackedMail(nullptr, freed, uid);
        mail->setNumber(number);
        list.append(mail);
        return mail;
    }

    QStringList uids() const
    {
        QStringList result;
        for (int i = 0; i < list.count(); ++i)
            result.append(list.get(i)->getUid());
        return result;
    }

    // Declared before the list so that it outlives it: mails deleted by the list's destructor
    // still write to this log.
    FreeLog freed;
    MailList list;
    std::vector<Event> events;
    QStringList removedUids;
};

} // namespace

TEST_F(ListWithHandler, LooksMailsUpByIndexExactUidAndIdentity)
{
    Mail *a = add(QStringLiteral("Abc"));
    Mail *b = add(QStringLiteral("abc"));
    Mail *twin = add(QStringLiteral("Abc"));
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.get(0), a);
    EXPECT_EQ(list.get(3), nullptr);
    // This is what an index of -1 turns into: the largest unsigned value, far past the end.
    EXPECT_EQ(list.get(static_cast<unsigned>(-1)), nullptr);
    EXPECT_EQ(list.findByUid(QStringLiteral("abc")), b) << "letter case counts";
    EXPECT_EQ(list.findByUid(QStringLiteral("Abc")), a) << "the first of two";
    EXPECT_EQ(list.findByUid(QStringLiteral("ABC")), nullptr);
    // The twin has the id of an earlier mail, which findByUid would return, so contains must
    // compare pointers and not ids.
    EXPECT_TRUE(list.contains(twin));
    Mail outsider(nullptr);
    EXPECT_FALSE(list.contains(&outsider));
}

TEST_F(ListWithHandler, TheIndexFollowsRemovalsAndClear)
{
    Mail *first = add(QStringLiteral("x"), 1);
    Mail *twin = add(QStringLiteral("x"), 2);
    add(QStringLiteral("y"), 3);
    // The id index has to forget only this mail and not the whole id "x", since the twin still
    // carries it.
    first->setState(MailState::Deleted);
    list.removeDeleted();
    EXPECT_EQ(list.findByUid(QStringLiteral("x")), twin) << "the later twin is the first one now";
    // Sets each number to -1; giving the twin a number again leaves "y" as the only mail to
    // remove.
    list.resetNumbers();
    twin->setNumber(2);
    list.removeUnnumbered();
    EXPECT_EQ(list.findByUid(QStringLiteral("y")), nullptr);
    list.clear();
    EXPECT_EQ(list.findByUid(QStringLiteral("x")), nullptr);
    Mail *again = add(QStringLiteral("x"));
    EXPECT_EQ(list.findByUid(QStringLiteral("x")), again);
}

// Past the index's first sizes, one by one and as a batch (the start-up's
// hand-over): every id is found, the first of twins wins, the batch keeps its
// order and each of its mails is marked new.
TEST_F(ListWithHandler, TheIndexFindsEveryMailAsItGrowsOneByOneAndByTheBatch)
{
    constexpr int single = 1000;
    constexpr int batched = 1500;
    std::vector<Mail *> mails;
    for (int i = 0; i < single; ++i)
        mails.push_back(add(QStringLiteral("id-%1").arg(i)));
    std::vector<std::unique_ptr<Mail>> batch;
    for (int i = 0; i < batched; ++i) {
        // Every tenth one the twin of a mail listed one by one.
        const int id = i % 10 == 0 ? i / 10 : single + i;
        batch.push_back(std::make_unique<TrackedMail>(nullptr, freed, QStringLiteral("id-%1").arg(id)));
        // Cleared so that the check for new mails below can only pass if appending the batch sets
        // the mark.
        batch.back()->setNew(false);
        // The raw pointer is kept because the batch gives up its mails and is empty afterwards.
        mails.push_back(batch.back().get());
    }
    list.append(batch);
    EXPECT_TRUE(batch.empty());
    ASSERT_EQ(list.count(), single + batched);
    for (int i = 0; i < single + batched; ++i)
        ASSERT_EQ(list.get(unsigned(i)), mails[std::size_t(i)]) << i;
    for (int i = single; i < single + batched; ++i)
        EXPECT_TRUE(mails[std::size_t(i)]->isNew()) << i;
    // Ids 0 to 149 exist twice by now; the mail listed one by one came first and must still be the
    // one found.
    for (int i = 0; i < single; ++i)
        ASSERT_EQ(list.findByUid(QStringLiteral("id-%1").arg(i)), mails[std::size_t(i)]) << i;
    for (int i = 0; i < batched; ++i) {
        if (i % 10 != 0) {
            ASSERT_EQ(list.findByUid(QStringLiteral("id-%1").arg(single + i)), mails[std::size_t(single + i)]) << i;
        }
    }
    // The highest id handed out is 2499, so 2500 must find nothing.
    EXPECT_EQ(list.findByUid(QStringLiteral("id-%1").arg(single + batched)), nullptr);
}

// createMail sets the server but leaves the mail with the caller, who has to append it or delete
// it. Once appended, it belongs to the list.
TEST_F(ListWithHandler, AppendMarksNewAndCreateMailBelongsToTheOwner)
{
    BasePropertyServer account(-1);
    Mail *mail = account.getMailList().createMail();
    EXPECT_EQ(mail->getServer(), &account);
    EXPECT_EQ(account.getMailCount(), 0) << "createMail does not add";
    mail->setNew(false);
    account.getMailList().append(mail);
    EXPECT_TRUE(mail->isNew());
    EXPECT_EQ(account.getMailCount(), 1);
}

TEST_F(ListWithHandler, RemoveUnnumberedHandsMailsOnInListOrderAfterTheyLeft)
{
    add(QStringLiteral("1"), 1);
    add(QStringLiteral("2"), 2);
    add(QStringLiteral("3"), 3);
    list.resetNumbers();
    list.findByUid(QStringLiteral("2"))->setNumber(7); // the server still lists this one
    bool stillListedDuringHandler = false;
    // Replaces the fixture's handler. Asking the list about the mail here works only because the
    // handler runs after the mail has left it and without the list's lock.
    list.setEventHandler([&](Mail *mail, MailEvent event) {
        stillListedDuringHandler = stillListedDuringHandler || list.contains(mail);
        events.push_back({mail, event});
        removedUids.append(mail->getUid());
        delete mail;
        return true;
    });
    EXPECT_EQ(list.removeUnnumbered(), 2);
    EXPECT_EQ(removedUids, (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_FALSE(stillListedDuringHandler);
    for (const Event &e : events)
        EXPECT_EQ(e.event, MailEvent::MailRemoved);
    EXPECT_EQ(uids(), QStringList{QStringLiteral("2")});
    // A second pass finds nothing: the mail numbered 7 stays, and a pass doesn't change the
    // numbers.
    EXPECT_EQ(list.removeUnnumbered(), 0);
}

TEST_F(ListWithHandler, RemoveDeletedKeepsTheOthersInOrder)
{
    for (const char *uid : {"a", "b", "c", "d", "e"})
        add(QString::fromLatin1(uid), 1);
    list.findByUid(QStringLiteral("b"))->setState(MailState::Deleted);
    list.findByUid(QStringLiteral("d"))->setState(MailState::Deleted);
    // Only the state Deleted counts for removal; a mail that is merely marked stays listed.
    list.findByUid(QStringLiteral("e"))->setState(MailState::MarkedForDeletion);
    list.removeDeleted();
    EXPECT_EQ(uids(), (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("e")}));
    EXPECT_EQ(removedUids, (QStringList{QStringLiteral("b"), QStringLiteral("d")}));
}

TEST_F(ListWithHandler, ClearRemovesAllAndAnEmptyClearCallsNothing)
{
    list.clear();
    EXPECT_TRUE(events.empty());
    for (int i = 0; i < 25; ++i)
        add(QString::number(i), i);
    EXPECT_EQ(list.count(), 25);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(removedUids.size(), 25);
    // The handler is called in list order, so the first and the last id are enough to show the
    // direction.
    EXPECT_EQ(removedUids.first(), QStringLiteral("0"));
    EXPECT_EQ(removedUids.last(), QStringLiteral("24"));
    add(QStringLiteral("again"));
    EXPECT_EQ(uids(), QStringList{QStringLiteral("again")});
}

TEST_F(ListWithHandler, NotifyChangedReachesTheHandler)
{
    Mail *mail = add(QStringLiteral("x"));
    list.notifyChanged(mail);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].mail, mail);
    EXPECT_EQ(events[0].event, MailEvent::MailChanged);
    EXPECT_EQ(list.count(), 1);
}

TEST_F(ListWithHandler, TheHandlerRunsWithTheListUnlockedSoOtherThreadsGetIn)
{
    add(QStringLiteral("gone"));
    bool otherThreadGotIn = false;
    // Kept beyond the handler: a reader shut out by a still-locked list must
    // not hold the handler (and the test) forever.
    std::future<int> reader;
    list.setEventHandler([&](Mail *mail, MailEvent) {
        // Another thread must be able to use the list while the handler runs.
        reader = std::async(std::launch::async, [&] { return list.count(); });
        // The time limit turns a deadlock into a failed check.
        otherThreadGotIn = reader.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        delete mail;
        return true;
    });
    list.clear();
    EXPECT_TRUE(otherThreadGotIn);
}

TEST(MailList, WithoutAHandlerRemovedMailsAreDeletedAtOnceAndChangesGoNowhere)
{
    FreeLog freed;
    {
        MailList list(nullptr);
        for (int i = 0; i < 3; ++i)
            list.append(new TrackedMail(nullptr, freed, QString::number(i)));
        // The other two still have no number, so removeUnnumbered takes exactly those and deletes
        // them at once.
        list.get(1)->setNumber(5);
        list.notifyChanged(list.get(0));
        EXPECT_EQ(list.removeUnnumbered(), 2);
        EXPECT_EQ(freed.mails, 2);
        // Set only now, after the removals, so that a call can come only from the destructor at
        // the end of the block.
        list.setEventHandler([](Mail *, MailEvent) {
            ADD_FAILURE() << "the destructor calls no handler";
            return true;
        });
    }
    EXPECT_EQ(freed.mails, 3) << "the list's destructor deletes what it still holds";
}

TEST(MailList, SwapOutAndResetNumbersReachEveryMail)
{
    FakeMailCache cache;
    MailList list(nullptr);
    for (int i = 0; i < 3; ++i) {
        Mail *mail = list.createMail();
        mail->setNumber(i + 1);
        mail->getBody().add(QStringLiteral("text"));
        // The middle mail has no stored copy to read back from, so its text must stay in memory.
        mail->setStored(i != 1);
        list.append(mail);
    }
    list.swapOut();
    // Runs after the swap-out on purpose: the numbers must also be reset on mails whose text is
    // out.
    list.resetNumbers();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.get(i)->getNumber(), -1);
        EXPECT_EQ(list.get(i)->isSwappedOut(), i != 1) << "only stored mails are swapped out";
    }
}

TEST(MailList, AppendingTheSameMailTwiceListsItTwice)
{
    MailList list(nullptr);
    Mail *mail = list.createMail();
    list.append(mail);
    list.append(mail);
    EXPECT_EQ(list.count(), 2);
    // clear passes the same pointer on twice. Returning true without deleting leaves the one
    // delete to the end of the test.
    list.setEventHandler([](Mail *, MailEvent) { return true; }); // keep it from a double delete
    list.clear();
    delete mail;
}
