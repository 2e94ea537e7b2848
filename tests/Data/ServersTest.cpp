/*
 * Checks how the account collection keeps its order, refuses bad indexes, tells an attached list
 * view about changes and passes handlers and swapOut on to its accounts. The fixture starts each
 * test with three accounts, so row i holds account(i) until a test moves or removes something. The
 * collection stores plain pointers and does not own them, which is why tests can also append
 * accounts from the stack. The view records its calls, and takeCalls returns them and starts
 * afresh, so each expectation covers just the steps since the last one.
 */
#include "Accounts/Servers.h"
#include "RecordingListView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class ThreeAccounts : public ::testing::Test
{
protected:
    ThreeAccounts()
    {
        for (int i = 0; i < 3; ++i) {
            accounts.push_back(std::make_unique<BasePropertyServer>(-1));
            servers.append(accounts.back().get());
        }
    }

    BasePropertyServer *account(int i) { return accounts[i].get(); }
    // Reads the rows back through count and get, so a whole order can be compared at once.
    std::vector<BasePropertyServer *> order() const
    {
        std::vector<BasePropertyServer *> result;
        for (int i = 0; i < servers.count(); ++i)
            result.push_back(servers.get(i));
        return result;
    }

    // Members are destroyed in reverse order, so the collection goes before the accounts its
    // pointers lead to.
    std::vector<std::unique_ptr<BasePropertyServer>> accounts;
    Servers servers;
    RecordingListView view;
};

} // namespace

TEST_F(ThreeAccounts, AppendReturnsTheIndexAndLookupsStayInRange)
{
    BasePropertyServer extra(-1);
    EXPECT_EQ(servers.append(&extra), 3);
    EXPECT_EQ(servers.append(&extra), 4) << "the same account twice gives two rows";
    // With the same account in rows 3 and 4, the first one is found.
    EXPECT_EQ(servers.indexOf(&extra), 3);
    EXPECT_EQ(servers.indexOf(nullptr), -1);
    EXPECT_EQ(servers.get(-1), nullptr);
    // Five rows make 0 to 4 the valid indexes, so 5 is the first one past the end. get answers
    // null there and remove answers false.
    EXPECT_EQ(servers.get(5), nullptr);
    EXPECT_FALSE(servers.remove(5));
    EXPECT_FALSE(servers.remove(-1));
    // Removes the higher row first; taking out row 3 before it would shift row 4 down.
    EXPECT_TRUE(servers.remove(4));
    EXPECT_TRUE(servers.remove(3));
    EXPECT_EQ(servers.count(), 3);
    EXPECT_EQ(servers.indexOf(&extra), -1);
}

TEST_F(ThreeAccounts, MoveShiftsTheRowsBetween)
{
    BasePropertyServer *a = account(0), *b = account(1), *c = account(2);
    // The second index is where the row ends up once it has been taken out: moving row 0 of a, b,
    // c to 2 gives b, c, a.
    EXPECT_TRUE(servers.move(0, 2));
    EXPECT_EQ(order(), (std::vector<BasePropertyServer *>{b, c, a}));
    EXPECT_TRUE(servers.move(2, 0));
    EXPECT_EQ(order(), (std::vector<BasePropertyServer *>{a, b, c}));
    EXPECT_TRUE(servers.move(2, 0));
    EXPECT_EQ(order(), (std::vector<BasePropertyServer *>{c, a, b}));
    // A move onto itself succeeds and changes nothing.
    EXPECT_TRUE(servers.move(1, 1));
    EXPECT_EQ(order(), (std::vector<BasePropertyServer *>{c, a, b}));
    // The target must be an existing row, so 3 is refused with three rows, and a refused move
    // leaves the order alone.
    EXPECT_FALSE(servers.move(0, 3));
    EXPECT_FALSE(servers.move(-1, 0));
    EXPECT_EQ(order(), (std::vector<BasePropertyServer *>{c, a, b}));
}

TEST_F(ThreeAccounts, TheViewMirrorsEveryChangeOnTheMainThread)
{
    servers.append(account(0)); // no view yet: nothing to mirror
    EXPECT_TRUE(servers.remove(3));
    servers.listview(&view);
    // Attaching a view sends it the current count and one full update.
    EXPECT_EQ(view.takeCalls(), (QStringList{QStringLiteral("count 3"), QStringLiteral("update")}));

    BasePropertyServer extra(-1);
    servers.append(&extra);
    // The count goes first, so that the view knows row 3 before it is asked to redraw it.
    EXPECT_EQ(view.takeCalls(), (QStringList{QStringLiteral("count 4"), QStringLiteral("redraw 3-3")}));
    servers.move(3, 1);
    // A move redraws the span between both rows, lower index first, whatever its direction. The
    // count stays the same and is not sent again.
    EXPECT_EQ(view.takeCalls(), QStringList{QStringLiteral("redraw 1-3")});
    servers.move(2, 2);
    EXPECT_EQ(view.takeCalls(), QStringList());
    servers.remove(1);
    // Four rows become three. The rows from 1 on have shifted, and row 3, which is now empty, has
    // to be cleared as well.
    EXPECT_EQ(view.takeCalls(), (QStringList{QStringLiteral("count 3"), QStringLiteral("redraw 1-3")}))
        << "up to one past the last row";
    servers.move(5, 0);
    servers.remove(7);
    EXPECT_EQ(view.takeCalls(), QStringList()) << "a refused change is not mirrored";

    servers.listview(nullptr);
    servers.append(&extra);
    EXPECT_EQ(view.takeCalls(), QStringList());
    EXPECT_FALSE(view.offMainThread);
}

TEST_F(ThreeAccounts, HandlersAndSwapOutReachEveryAccount)
{
    std::vector<BasePropertyServer *> changed;
    servers.setCallbacks(
        [&](BasePropertyServer *server, ServerEvent) {
            changed.push_back(server);
            // A handler may use the collection: its lock is not held.
            EXPECT_GE(servers.indexOf(server), 0);
            return true;
        },
        {});
    // The accounts are changed directly, yet the handler given to the collection hears of it.
    // Going backwards shows that the calls follow the changes and not the row order.
    for (int i = 2; i >= 0; --i)
        account(i)->setStatusText(QStringLiteral("ok"));
    EXPECT_EQ(changed, (std::vector<BasePropertyServer *>{account(2), account(1), account(0)}));

    Mail *mail = account(1)->getMailList().createMail();
    mail->getBody().add(QStringLiteral("text"));
    mail->setStored(true);
    account(1)->getMailList().append(mail);
    // Called on the collection alone; it reaches the mail through the list of the second account,
    // so the mail has to be appended first.
    servers.swapOut();
    EXPECT_TRUE(mail->isSwappedOut());
}
