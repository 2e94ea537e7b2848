/*
 * Drives the core's tick by hand: a call of timer() stands for one tick, and the tests look at
 * what has changed afterwards. Accounts and settings are prepared before makeCore(), then the
 * ticks run. What leaves the core is read from the fixture's records, such as calls, boxes and
 * lastStatus(), while started checks show as busy accounts. Real waiting is needed only for a
 * hanging check and for the LED, whose work goes on between ticks.
 */
#include "CoreFixture.h"

#include "Forms/Password/PasswordWindowController.h"
#include "support/WaitFor.h"

#include <cmath>

namespace {

using MainTick = CoreFixture;

TEST_F(MainTick, NoAccountSaysNoMailAndOpensTheMainWindowOnTheFirstTickOnly)
{
    MainController &core = makeCore();
    core.timer();
    // The second tick gives the count of 1 its meaning: a window opened on every tick would be
    // counted twice.
    core.timer();
    EXPECT_EQ(lastStatus(), QStringLiteral("no mail"));
    EXPECT_EQ(calls.count(QStringLiteral("showMainWindow")), 1);
    EXPECT_FALSE(core.hasMails());
}

TEST_F(MainTick, ErrorAndUnreadMailAlternateEveryTick)
{
    Pop3Server *failing = addAccount(QStringLiteral("Work"), QueryMode::Manual);
    failing->setErrorState(-1);
    // The markup must come out unchanged in the status below, which treats the server's answer as
    // plain text.
    failing->setStatusText(QStringLiteral("<b>-ERR</b> login refused"));
    addMails(addAccount(QStringLiteral("Home"), QueryMode::Manual), 2, 1);
    MainController &core = makeCore();

    const QString error = QStringLiteral("\"Work\": <b>-ERR</b> login refused");
    const QString mail = QStringLiteral("2 mails available (1 new)");
    // The phase starts on the error bit and moves to the next set bit first.
    for (const QString &expected : {mail, error, mail, error}) {
        // Four ticks make two full rounds, so a status that changes once and then stays would fail
        // on the third.
        core.timer();
        EXPECT_EQ(lastStatus(), expected);
    }
    // Mails of accounts in error are not counted.
    EXPECT_EQ(core.getMailCount(), 2);
}

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// free of spaces.
struct StatusCase
{
    const char *name;
    int mails;
    int newMails;
    // Goes to the common settings, not to the account, and hides only the new part: 5 mails with 3
    // new become "5 mails available".
    bool mailsRead;
    bool busy;
    const char *status;
};

class TickStatus : public CoreFixture, public ::testing::WithParamInterface<StatusCase>
{};

TEST_P(TickStatus, ComposesTheStatusText)
{
    const StatusCase &c = GetParam();
    common()->setMailsRead(c.mailsRead);
    Pop3Server *account = addAccount(QStringLiteral("Box"), QueryMode::Manual);
    addMails(account, c.mails, c.newMails);
    account->setQueryRunning(c.busy);
    MainController &core = makeCore();
    core.timer();
    EXPECT_EQ(lastStatus(), QString::fromUtf8(c.status));
    // Depends on the number of mails alone: mails already marked as read still count, and a busy
    // account without mails has none.
    EXPECT_EQ(core.hasMails(), c.mails > 0);
    // Takes back the flag that was set by hand above, before the fixture is torn down.
    account->setQueryRunning(false);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TickStatus,
    ::testing::Values(StatusCase{"FiveWithThreeNew", 5, 3, false, false, "5 mails available (3 new)"},
                      StatusCase{"OneWithoutNew", 1, 0, false, false, "1 mail available"},
                      StatusCase{"ReadMailsHideTheNewPart", 5, 3, true, false, "5 mails available"},
                      StatusCase{"BusyShowsTheQuerySymbol", 0, 0, false, true, "Querying 'Box'"},
                      StatusCase{"NothingAtAll", 0, 0, false, false, "no mail"}),
    [](const ::testing::TestParamInfo<StatusCase> &info) { return std::string(info.param.name); });

TEST_F(MainTick, CountdownReachingMinusOneStartsTheCheckInTheSameTick)
{
    Pop3Server *due = addAccount(QStringLiteral("Due"), QueryMode::Automatic);
    Pop3Server *later = addAccount(QStringLiteral("Later"), QueryMode::Automatic);
    // A countdown of 0 is not due yet. The tick lowers it to -1 and starts the check at that
    // value, while 5 only becomes 4.
    due->setCountdown(0);
    later->setCountdown(5);
    MainController &core = makeCore();
    core.timer();
    EXPECT_EQ(due->getCountdown(), -1);
    EXPECT_TRUE(due->isBusy());
    EXPECT_EQ(later->getCountdown(), 4);
    EXPECT_FALSE(later->isBusy());
}

TEST_F(MainTick, QueuedWorkStartsEarlyOnlyWithoutAnError)
{
    // Concerns the first account, whose only queued work is a deletion. The other three have a
    // retrieval queued.
    common()->setAutoQueryOnMessageDelete(true);
    Pop3Server *deleting = addAccount(QStringLiteral("Deleting"), QueryMode::Manual);
    deleting->getDeleteQueue().push(QStringLiteral("uid1"));
    Pop3Server *fetching = addAccount(QStringLiteral("Fetching"), QueryMode::Automatic);
    fetching->getRetrieveQueue().push(QStringLiteral("uid2"));
    Pop3Server *failed = addAccount(QStringLiteral("Failed"), QueryMode::Manual);
    failed->getRetrieveQueue().push(QStringLiteral("uid3"));
    // Apart from the error this is a manual account with queued work, so the error is what holds
    // it back.
    failed->setErrorState(-1);
    Pop3Server *off = addAccount(QStringLiteral("Off"), QueryMode::Deactivated);
    off->getRetrieveQueue().push(QStringLiteral("uid4"));
    MainController &core = makeCore();
    core.timer();
    EXPECT_TRUE(deleting->isBusy());
    EXPECT_TRUE(fetching->isBusy());
    EXPECT_FALSE(failed->isBusy());
    EXPECT_FALSE(off->isBusy());
}

TEST_F(MainTick, AnAccountWithoutPasswordIsQueuedForThePromptOnce)
{
    Pop3Server *account = addAccount(QStringLiteral("NoPassword"), QueryMode::Automatic, false);
    account->setCountdown(0);
    MainController &core = makeCore();
    core.timer();
    core.timer();
    EXPECT_FALSE(account->isBusy());
    // Still -1 after two ticks: the countdown does not run on to -2 while the password is missing.
    EXPECT_EQ(account->getCountdown(), -1);
    EXPECT_TRUE(core.passwords().isVisible());
    // The open prompt has already taken the account out of the queue, and the second tick has not
    // put it in again.
    EXPECT_EQ(core.passwords().waiting(), 0);
    core.passwords().hide();
}

TEST_F(MainTick, TheUpdateTestRunsOnTicks601And1202)
{
    common()->setUpdateAutoCheck(7);
    common()->setLastUpdateCheck();          // today
    // Half a day beyond the seven that are set, so the check is due at both ticks; the fixed clock
    // leaves the tick count to decide.
    now = std::floor(DateTime::now()) + 7.5; // the last check is stored without a time of day
    MainController &core = makeCore();
    for (int tick = 1; tick <= 1202; ++tick) {
        core.timer();
        // The test comes every 601 ticks: tick 600 expects 0, 601 and 1201 expect 1, and 1202
        // expects 2.
        const int expected = tick >= 1202 ? 2 : tick >= 601 ? 1 : 0;
        ASSERT_EQ(calls.count(QStringLiteral("update")), expected) << "tick " << tick;
    }
}

TEST_F(MainTick, AnUpdateCheckNeedsWholeDays)
{
    common()->setUpdateAutoCheck(7);
    common()->setLastUpdateCheck();
    // 6.9 days count as 6 whole days, fewer than the 7 set. Rounding to the nearest day would
    // start the update here.
    now = std::floor(DateTime::now()) + 6.9;
    MainController &core = makeCore();
    // Tick 601 is the first on which the update test runs, so a shorter loop would prove nothing.
    for (int tick = 1; tick <= 601; ++tick)
        core.timer();
    EXPECT_EQ(calls.count(QStringLiteral("update")), 0);
}

TEST_F(MainTick, AFailingSaveShowsOneBoxWhileItIsOpen)
{
    // A file where the settings folder should be: the save cannot write.
    xdg.write(QStringLiteral("config/Kestrovan"), "in the way");
    // Flipping the current value is a change whatever the default is, so the tick has something to
    // save.
    common()->setShowBalloonTips(!common()->getShowBalloonTips());
    MainController &core = makeCore();
    // Runs while the box is open. If these inner ticks tried to save again, they would open boxes
    // of their own and the count would pass 1.
    onBox = [&core] {
        core.timer(); // ticks delivered by the box's own event loop
        core.timer();
    };
    core.timer();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("Velmorant can't write it's own settings!")));
    onBox = nullptr;
    core.timer(); // still modified: the next tick tries again
    EXPECT_EQ(boxes.size(), 2);
}

} // namespace

namespace {

TEST_F(MainTick, AHangingCheckIsAbortedWhenItsWatchdogRunsOut)
{
    Pop3Server *hanging = addAccount(QStringLiteral("Hanging"), QueryMode::Manual);
    MainController &core = makeCore();
    core.query(hanging); // the server never greets: the check hangs
    ASSERT_TRUE(hanging->isBusy());
    // The worker restarts the watchdog when it gets going: tick until it has.
    ASSERT_TRUE(waitFor([&] { return hanging->getStatusText() != QStringLiteral("Connecting to server..."); }, 5000))
        << hanging->getStatusText().toStdString();
    int ticks = 0;
    // The upper limit ends the loop even if the watchdog never fires.
    while (hanging->isBusy() && ticks < 3 * BasePropertyServer::watchdogSeconds) {
        core.timer();
        ++ticks;
        // Lets events through between ticks so that the abort can finish. At 20 ms at most per
        // round, ticks and not real seconds run the watchdog down.
        waitFor([&] { return !hanging->isBusy(); }, 20);
    }
    EXPECT_FALSE(hanging->isBusy()) << hanging->getStatusText().toStdString();
    EXPECT_GE(ticks, BasePropertyServer::watchdogSeconds);
    // The end of the check is noticed between ticks, so a little more than the exact number is
    // allowed.
    EXPECT_LE(ticks, BasePropertyServer::watchdogSeconds + 2);
}

} // namespace

namespace {

TEST_F(MainTick, TheLedTimerRunsOnlyWhileTheLedHasSomethingToDo)
{
    QList<bool> led;
    notify.on.setScrollLockLed = [&led](bool on) {
        led.append(on);
        return true;
    };
    common()->setFlashLED(true);
    addMails(addAccount(QStringLiteral("Box"), QueryMode::Manual), 2, 2);
    MainController &core = makeCore();
    core.timer();
    EXPECT_TRUE(core.isScrollLockTimerActive());
    // One tick was given, yet three changes arrive: the LED's own timer makes them.
    EXPECT_TRUE(waitFor([&] { return led.size() >= 3; }, 5000));
    EXPECT_NE(led[0], led[1]) << "the LED blinks";

    // The user has seen the mail: the LED goes off, then its timer stops.
    common()->setMailsRead(true);
    core.timer();
    // Switching off need not happen within the tick, so wait for the dark LED before the tick
    // after which the timer must be stopped.
    ASSERT_TRUE(waitFor([&] { return !led.last(); }, 5000));
    core.timer();
    EXPECT_FALSE(core.isScrollLockTimerActive());

    // Without the LED setting nothing runs, mail or not.
    common()->setMailsRead(false);
    common()->setFlashLED(false);
    core.timer();
    EXPECT_FALSE(core.isScrollLockTimerActive());
}

} // namespace
