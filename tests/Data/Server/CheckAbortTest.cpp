/*
 * Stops checks at chosen steps and tests what an abort leaves behind. A test scripts a step of the
 * ScriptedServer to stall, starts a check, waits with waitUntilBlocked() until the worker stands
 * in that step, and then calls abortQuery() or destroys the account from the test's own thread.
 * Statuses, finish counts and the account's state then show whether the check ended once and
 * whether the next one runs whole. Scripting has to come before startQuery(), and the wait before
 * the abort, or the abort could meet another step.
 */
#include "CheckCycleFixture.h"

#include <QElapsedTimer>

using Op = ScriptedServer::Op;
using Outcome = ScriptedServer::Outcome;

namespace {

// How long a forced abort waits for the worker in these tests (11 rounds of 20 ms).
constexpr qint64 patienceMs = 11 * 20;

} // namespace

struct AbortPhase
{
    const char *name;
    Op op;
    int setup; // 0: a new mail; 1: a queued deletion; 2: a queued retrieval; 3: read flags
};

// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failure
// would show the struct's raw bytes.
void PrintTo(const AbortPhase &phase, std::ostream *os) { *os << phase.name; }

// WithParamInterface and not TestWithParam, since CheckCycleTest already brings ::testing::Test as
// a base.
class ForcedAbort : public CheckCycleTest, public ::testing::WithParamInterface<AbortPhase>
{};

TEST_P(ForcedAbort, WakesTheWorkerAndEndsTheCheckOnce)
{
    const AbortPhase &phase = GetParam();
    Mail *known = knownMail(QStringLiteral("known"));
    known->setRead(true);
    account->mailbox = {message("known"), message("new")};
    if (phase.setup == 1) {
        known->setState(MailState::MarkedForDeletion);
        account->getDeleteQueue().push(QStringLiteral("known"));
    }
    if (phase.setup == 2)
        account->getRetrieveQueue().push(QStringLiteral("known"));
    if (phase.setup == 3)
        account->setSyncReadStatus(true);
    account->script(phase.op, Outcome::Block);
    account->startQuery(GlobalSettings::currentCheckOptions());
    ASSERT_TRUE(account->waitUntilBlocked());

    QElapsedTimer timer;
    timer.start();
    // Returns once the worker has left, so isInCheck() can be tested without polling. Using up the
    // whole patience of 11 * 20 = 220 ms would mean that the worker was not woken.
    account->abortQuery(true);
    EXPECT_LT(timer.elapsed(), patienceMs) << "the worker left its check at once";
    EXPECT_FALSE(account->isInCheck());

    EXPECT_EQ(events.finished(), 1);
    const QStringList statuses = events.statuses();
    ASSERT_GE(statuses.size(), 3);
    EXPECT_EQ(statuses.at(statuses.size() - 3), "Aborting Connection...");
    EXPECT_EQ(statuses.at(statuses.size() - 2), "Connection Aborted");
    EXPECT_EQ(statuses.last(), "Connection Forcefully Aborted");
    EXPECT_EQ(account->getErrorState(), -1);
    // The resume interval of setIntervals(5, 3) applies after a forced abort: 3 minutes, 180
    // seconds, not the regular 5.
    EXPECT_EQ(account->getCountdown(), 3 * 60);
    EXPECT_FALSE(account->isQueryRunning());
    EXPECT_TRUE(errorLines().isEmpty()) << "the abort is the check's failure, not the dropped connection";
    // Aborted in Connect there is no connection to close, so Disconnect is expected in the other
    // phases only.
    EXPECT_EQ(account->calls().contains("Disconnect"), phase.op != Op::Connect) << "the worker closes the connection";
    EXPECT_TRUE(account->getMailList().findByUid(QStringLiteral("known")));

    account->clearScript();
    account->getDeleteQueue().clear();
    check();
    EXPECT_EQ(events.finished(), 2);
    EXPECT_EQ(account->getErrorState(), 0) << "the next check runs whole";
}

// The names become parts of test names, which may hold only ASCII letters, digits and underscores
// and must differ.
INSTANTIATE_TEST_SUITE_P(EachPhase, ForcedAbort,
                         ::testing::Values(AbortPhase{"Connect", Op::Connect, 0},
                                           AbortPhase{"MailCount", Op::MailCount, 0},
                                           AbortPhase{"UidList", Op::UidList, 0}, AbortPhase{"MailTop", Op::MailTop, 0},
                                           AbortPhase{"Delete", Op::Delete, 1}, AbortPhase{"Retrieve", Op::Retrieve, 2},
                                           AbortPhase{"ReadFlags", Op::ReadFlags, 3},
                                           AbortPhase{"Disconnect", Op::Disconnect, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// The first call lets the blocked step stand and returns with the worker still in the check; the
// second has the effect of abortQuery(true), and the check is finished exactly once.
TEST_F(CheckCycleTest, SecondUnforcedAbortActsAsAForcedOne)
{
    account->mailbox = {message("a")};
    account->script(Op::UidList, Outcome::Block);
    account->startQuery(GlobalSettings::currentCheckOptions());
    ASSERT_TRUE(account->waitUntilBlocked());
    account->abortQuery(false);
    EXPECT_TRUE(account->isInCheck()) << "an unforced abort waits for the step to end";
    account->abortQuery(false);
    EXPECT_EQ(account->getStatusText(), "Connection Forcefully Aborted");
    EXPECT_EQ(account->getErrorState(), -1);
    EXPECT_FALSE(account->isQueryRunning());
    EXPECT_EQ(events.finished(), 1);
}

// Both kinds of abort are tried between two checks. A request that stayed set would stop the
// second check, which would then not end with "1 mail".
TEST_F(CheckCycleTest, AbortWithoutARunningCheckChangesNothing)
{
    account->mailbox = {message("a")};
    check();
    events.clearStatuses();
    account->abortQuery(false);
    account->abortQuery(true);
    EXPECT_EQ(events.statuses(), QStringList());
    check();
    EXPECT_EQ(account->getStatusText(), "1 mail") << "no abort is left over for the next check";
}

TEST_F(CheckCycleTest, StuckWorkerIsFinishedForAndHoldsBackTheNextCheck)
{
    knownMail(QStringLiteral("old"));
    account->mailbox = {message("a"), message("b")};
    // Hang differs from Block in that the abort does not free the worker; it stays until
    // release(). The 2 picks the second mail's top, so the UID list is complete by then.
    account->script(Op::MailTop, Outcome::Hang, 2);
    account->startQuery(GlobalSettings::currentCheckOptions());
    ASSERT_TRUE(account->waitUntilBlocked());

    QElapsedTimer timer;
    timer.start();
    account->abortQuery(true);
    EXPECT_GE(timer.elapsed(), patienceMs - 5);
    EXPECT_TRUE(account->isInCheck()) << "the worker is still stuck";
    EXPECT_EQ(events.finished(), 1);
    EXPECT_EQ(account->getStatusText(), "Connection Forcefully Aborted");
    EXPECT_FALSE(account->isQueryRunning());
    EXPECT_EQ(events.removed(), QStringList{"old"}) << "the whole UID list was read";

    // A new check waits for the stuck one; asking it to stop before it began is served too.
    account->startQuery(GlobalSettings::currentCheckOptions());
    // This check does not get to connect, yet its finish is raised, which makes 2. The start that
    // follows is the one that runs after release().
    account->abortQuery(false);
    account->abortQuery(true);
    EXPECT_EQ(events.finished(), 2);
    EXPECT_EQ(account->getStatusText(), "Connection Forcefully Aborted");

    account->startQuery(GlobalSettings::currentCheckOptions());
    // filter() looks for the text case-sensitively, so "Connect" does not find "Disconnect".
    const int connects = account->calls().filter("Connect").size();
    events.clearStatuses();
    account->release(); // the stuck worker goes on: its late steps leave the account alone
    ASSERT_TRUE(events.waitFinished(3));
    ASSERT_TRUE(eventually([&] { return !account->isInCheck(); }));
    EXPECT_EQ(events.finished(), 3);
    EXPECT_EQ(account->calls().filter("Connect").size(), connects + 1) << "one further check, not two";
    const QStringList statuses = events.statuses();
    EXPECT_FALSE(statuses.contains("Connection Aborted")) << statuses.join(" | ").toStdString();
    EXPECT_EQ(statuses.last(), "2 mails");
    EXPECT_EQ(uids(), QStringList({"a", "b"}));
    EXPECT_EQ(account->getErrorState(), 0);
}

TEST_F(CheckCycleTest, CheckStartedRightAfterAnAbortIsNotFinishedByTheOldOne)
{
    account->mailbox = {message("a"), message("b")};
    // The old check stops in the top of "a" and the new one, which already knows "a", in the top
    // of "b": calls 1 and 2 counted over both checks.
    account->script(Op::MailTop, Outcome::Pause, 1);
    account->script(Op::MailTop, Outcome::Pause, 2);
    account->startQuery(GlobalSettings::currentCheckOptions());
    ASSERT_TRUE(account->waitUntilBlocked());
    account->abortQuery(false); // as the application core restarts a busy account
    account->startQuery(GlobalSettings::currentCheckOptions());
    account->release();
    ASSERT_TRUE(events.waitFinished(1));
    ASSERT_TRUE(account->waitUntilBlocked(2)) << "the new check runs";

    EXPECT_TRUE(account->isQueryRunning()) << "the old check's end left the new one running";
    EXPECT_EQ(account->getCountdown(), -1);
    EXPECT_EQ(account->getStatusText(), "Fetching mail ID 2");
    EXPECT_FALSE(events.statuses().contains("Connection Aborted"));

    account->release();
    ASSERT_TRUE(events.waitFinished(2));
    ASSERT_TRUE(eventually([&] { return !account->isInCheck(); }));
    EXPECT_EQ(events.finished(), 2);
    EXPECT_EQ(account->getStatusText(), "2 mails");
    EXPECT_EQ(account->getCountdown(), 5 * 60);
    EXPECT_GT(account->getLastQuery(), 0.0);
}

// Two starts during one check fold into a single request, so two connects and two finishes are
// expected, not three.
TEST_F(CheckCycleTest, TriggersDuringACheckLeadToExactlyOneMore)
{
    account->mailbox = {message("a")};
    account->script(Op::MailTop, Outcome::Pause, 1);
    account->startQuery(GlobalSettings::currentCheckOptions());
    ASSERT_TRUE(account->waitUntilBlocked());
    account->startQuery(GlobalSettings::currentCheckOptions());
    account->startQuery(GlobalSettings::currentCheckOptions());
    account->release();
    ASSERT_TRUE(events.waitFinished(2));
    ASSERT_TRUE(eventually([&] { return !account->isInCheck(); }));
    EXPECT_EQ(account->calls().filter("Connect").size(), 2);
    EXPECT_EQ(events.finished(), 2);
}

// The fixture's events outlive the account, so handlers called while it is being destroyed still
// find their target.
TEST_F(CheckCycleTest, DestroyingAnAccountWakesItsBlockedWorker)
{
    account->mailbox = {message("a")};
    account->script(Op::UidList, Outcome::Block);
    account->startQuery(GlobalSettings::currentCheckOptions());
    ASSERT_TRUE(account->waitUntilBlocked());
    QElapsedTimer timer;
    timer.start();
    account.reset();
    // Without the wake-up the destructor would wait for the worker for good;
    // the bound tells a hang from a slow machine, not one speed from another.
    EXPECT_LT(timer.elapsed(), 10000);
}
