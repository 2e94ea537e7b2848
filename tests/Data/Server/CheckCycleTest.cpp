/*
 * Tests the steps of a whole check against a scripted server: listing, fetching, deleting,
 * retrieving, joining read marks, failing and finishing. A test prepares the mailbox, the queues
 * and the mails already held, may script a step to fail or pause, and runs a check; then it
 * compares the commands sent, the statuses, the query log and the mail list. The parameterized
 * suites run one body over many failing steps. Towards the end the account or its handlers are
 * replaced, to look at the spam session and at calls back into the account from the worker's
 * thread.
 */
#include "CheckCycleFixture.h"

#include "Mail/Mail.h"
#include "Accounts/Servers.h"
#include "Accounts/ServerException.h"
#include "Accounts/SpamMessageDispatcher.h"
#include "Accounts/SpamScanner.h"
#include "Platform/MainThreadReceiver.h"
#include "Settings/SettingsCommon.h"
#include "support/WaitFor.h"

#include <atomic>

using Op = ScriptedServer::Op;
using Outcome = ScriptedServer::Outcome;

// A count of 0 ends the work right after MailCount, and the mails held are dropped. The stale size
// 4711 has to become 0 although no size is asked for.
TEST_F(CheckCycleTest, EmptyMailboxDropsTheMailsAndTheDeleteQueueButNotTheRetrieveQueue)
{
    knownMail(QStringLiteral("old"));
    account->getDeleteQueue().push(QStringLiteral("old"));
    account->getRetrieveQueue().push(QStringLiteral("old"));
    account->setMailboxSize(4711);
    check();

    EXPECT_EQ(account->calls(), QStringList({"Connect", "Login", "OpenInbox", "MailCount", "Disconnect"}))
        << "no size request for an empty mailbox";
    EXPECT_EQ(events.removed(), QStringList{"old"});
    EXPECT_FALSE(account->getDeleteQueue().notEmpty());
    EXPECT_TRUE(account->getRetrieveQueue().notEmpty());
    EXPECT_EQ(account->getMailboxSize(), 0);
    // The text after "Fetching status" gives the mails held, not the server's count: "old" is
    // still there, so it says "1 mail", and "0 mails" once it is gone.
    EXPECT_EQ(events.statuses(), QStringList({"Connecting to server...", "Connected", "Fetching status", "1 mail",
                                              "Disconnecting", "0 mails"}));
    EXPECT_EQ(events.finished(), 1);
    EXPECT_EQ(queryLog(), QStringList({"$ wait for connection slot", "$ start connecting", "$ finished connecting"}));
    EXPECT_EQ(account->getErrorState(), 0);
    EXPECT_EQ(account->getCountdown(), 5 * 60);
    EXPECT_FALSE(account->isQueryRunning());
    EXPECT_GT(account->getLastQuery(), 0.0);
}

TEST_F(CheckCycleTest, NewMailsAreFetchedParsedAndKnownOnesRenumbered)
{
    Mail *a = knownMail(QStringLiteral("a"), 7);
    Mail *c = knownMail(QStringLiteral("c"), 8);
    a->setNew(true); // still new from the check before
    account->mailbox = {message("a"), message("b", "Hello"), message("c")};
    account->setIntervals(0, 3);
    check();

    // Mails already held keep their places and a new one is appended, so the list order a, c, b
    // differs from the server's a, b, c; the numbers 1, 3, 2 carry the server's order.
    EXPECT_EQ(uids(), QStringList({"a", "c", "b"}));
    EXPECT_EQ(a->getNumber(), 1);
    EXPECT_EQ(c->getNumber(), 3);
    EXPECT_FALSE(a->isNew()) << "new for exactly one check";
    Mail *b = account->getMailList().findByUid(QStringLiteral("b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getNumber(), 2);
    EXPECT_TRUE(b->isNew());
    EXPECT_EQ(b->getSubject(), "Hello");
    EXPECT_EQ(b->getSize(), 1000);
    EXPECT_TRUE(b->isStored()) << "saved to the mail cache";
    // "a" loses its mark in this check and "b" gains one, so the count is 1 and not 2.
    EXPECT_EQ(account->getNewCount(), 1);
    EXPECT_EQ(account->getMailboxSize(), 3000);
    EXPECT_EQ(account->calls(), QStringList({"Connect", "Login", "OpenInbox", "MailCount", "MailboxSize", "UidList",
                                             "MailSize 2", "MailState 2", "MailTop 2", "Disconnect"}));
    // mid(3) leaves out "Connecting to server...", "Connected" and "Fetching status"; the "2
    // mails" are a and c.
    EXPECT_EQ(events.statuses().mid(3),
              QStringList({"2 mails", "Fetching Mail IDs", "Fetching mail ID 1", "Fetching mail ID 2",
                           "Fetching mail ID 3", "Fetching mail 2", "Disconnecting", "3 mails"}));
    EXPECT_EQ(account->getCountdown(), 10) << "interval 0 checks again after 10 seconds";
    EXPECT_EQ(events.removed(), QStringList());

    // Nothing unknown is listed this time, so the second check just takes the mark from "b".
    check();
    EXPECT_FALSE(b->isNew());
    EXPECT_EQ(account->getNewCount(), 0);
}

TEST_F(CheckCycleTest, LineWithoutBlankIsSkippedAndKeepsItsPosition)
{
    account->mailbox = {message("x"), message("y"), message("z")};
    // These lines stand in for the list made from the mailbox. The one without a blank gives no
    // mail, but "z" is still number 3, not 2, or later commands would name the wrong mail.
    account->uidLines = {QStringLiteral("1 x"), QStringLiteral("garbage"), QStringLiteral("3 z")};
    check();
    EXPECT_EQ(uids(), QStringList({"x", "z"}));
    EXPECT_EQ(account->getMailList().findByUid(QStringLiteral("z"))->getNumber(), 3);
}

TEST_F(CheckCycleTest, UidListedTwiceGivesOneMailNumberedByItsFirstLine)
{
    Mail *known = knownMail(QStringLiteral("k"), 9);
    account->mailbox = {message("x"), message("k"), message("x"), message("k")};
    account->uidLines = {QStringLiteral("1 x"), QStringLiteral("2 k"), QStringLiteral("3 x"), QStringLiteral("4 k")};
    check();
    EXPECT_EQ(uids(), QStringList({"k", "x"}));
    EXPECT_EQ(account->getMailList().findByUid(QStringLiteral("x"))->getNumber(), 1);
    EXPECT_EQ(known->getNumber(), 2);
    EXPECT_EQ(account->getNewCount(), 1);
    EXPECT_EQ(account->calls().filter(QStringLiteral("MailTop")), QStringList{"MailTop 1"});
}

// Removal needs the complete list: a mail held but not listed is taken as gone. The new count
// rises by one for "new" and falls by one for "gone", which gives 0.
TEST_F(CheckCycleTest, MailsGoneFromTheServerAreRemovedAfterACompleteUidList)
{
    knownMail(QStringLiteral("gone"));
    knownMail(QStringLiteral("kept"));
    account->mailbox = {message("kept"), message("new")};
    check();
    EXPECT_EQ(events.removed(), QStringList{"gone"});
    EXPECT_EQ(uids(), QStringList({"kept", "new"}));
    EXPECT_EQ(account->getNewCount(), 0) << "one new, one removed";
}

TEST_F(CheckCycleTest, SizeThatCannotBeHadCountsAsZeroAndTheFetchGoesOn)
{
    account->mailbox = {message("a")};
    // Unlike the mailbox size, a refused mail size is no failure of the check.
    account->script(Op::MailSize, Outcome::Refuse);
    check();
    ASSERT_EQ(uids(), QStringList{"a"});
    EXPECT_EQ(account->getMailList().findByUid(QStringLiteral("a"))->getSize(), 0);
}

// The size is asked right after the login and again after an expunge: either
// time a size that cannot be had ends the check, a broken connection with the
// socket's own text.
struct MailboxSizeFailure
{
    const char *name;
    bool afterExpunge;
    ScriptedServer::Outcome outcome;
    const char *status;
    const char *logged; // the first error line of the query log
};

class MailboxSizeFailureTest : public CheckCycleTest, public ::testing::WithParamInterface<MailboxSizeFailure>
{};

// For the expunge cases a first check loads both mails, and "a" is then marked and queued. The
// scripted call is the second one from there on: the request after the login still succeeds with 2
// * 1000 = 2000, and the one after the expunge fails.
TEST_P(MailboxSizeFailureTest, EndsTheCheck)
{
    const MailboxSizeFailure &test = GetParam();
    account->mailbox = {message("a"), message("b")};
    if (test.afterExpunge) {
        check();
        account->getMailList().findByUid(QStringLiteral("a"))->setState(MailState::MarkedForDeletion);
        account->getDeleteQueue().push(QStringLiteral("a"));
        account->clearCalls();
    }
    account->setMailboxSize(4711);
    account->script(Op::MailboxSize, test.outcome, test.afterExpunge ? 2 : 1);
    check();
    EXPECT_EQ(account->getErrorState(), -1);
    EXPECT_EQ(account->getStatusText(), test.status);
    // value(0) yields an empty string when nothing was logged, so the comparison fails instead of
    // reading past the end.
    EXPECT_TRUE(errorLines().value(0).startsWith(QString::fromLatin1(test.logged)))
        << errorLines().value(0).toStdString();
    EXPECT_EQ(account->getMailboxSize(), test.afterExpunge ? 2000 : 0) << "the size of the login's step stays";
    // The deletion comes after the UID list, so UidList is called only where the later request
    // fails.
    EXPECT_EQ(account->calls().contains("UidList"), test.afterExpunge);
}

INSTANTIATE_TEST_SUITE_P(Steps, MailboxSizeFailureTest,
                         ::testing::Values(MailboxSizeFailure{"SocketErrorAfterLogin", false, Outcome::Raise,
                                                              "Error text: Socket error 110: Connection timed out",
                                                              "! Socket error 110: Connection timed out [SocketError]"},
                                           MailboxSizeFailure{"SocketErrorAfterExpunge", true, Outcome::Raise,
                                                              "Error text: Socket error 110: Connection timed out",
                                                              "! Socket error 110: Connection timed out [SocketError]"},
                                           MailboxSizeFailure{"RefusedAfterLogin", false, Outcome::Refuse,
                                                              "Error text: Cannot retrieve mail box size!",
                                                              "! Cannot retrieve mail box size! [ServerException]"},
                                           MailboxSizeFailure{"RefusedAfterExpunge", true, Outcome::Refuse,
                                                              "Error text: Cannot retrieve mail box size!",
                                                              "! Cannot retrieve mail box size! [ServerException]"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The pause in the second top holds the check while the abort is asked for. After release() the
// running top is still completed and kept, and no third one is begun. The next check fetches the
// rest.
TEST_F(CheckCycleTest, UnforcedAbortAfterTheSecondOfFiveMailsKeepsTheTwo)
{
    for (const char *uid : {"m1", "m2", "m3", "m4", "m5"})
        account->mailbox.append(message(QString::fromLatin1(uid)));
    account->script(Op::MailTop, Outcome::Pause, 2);
    account->startQuery(GlobalSettings::currentCheckOptions());
    ASSERT_TRUE(account->waitUntilBlocked());
    account->abortQuery(false);
    EXPECT_EQ(account->getStatusText(), "Disconnecting...");
    account->release();
    ASSERT_TRUE(events.waitFinished(1));
    ASSERT_TRUE(eventually([&] { return !account->isInCheck(); }));

    EXPECT_EQ(uids(), QStringList({"m1", "m2"}));
    EXPECT_EQ(account->getNewCount(), 5) << "raised for every listed mail until the next check";
    EXPECT_TRUE(account->calls().contains("Disconnect")) << "an unforced abort still logs out";
    EXPECT_EQ(account->getStatusText(), "Connection Aborted");
    // An aborted first check leaves the time of the last query at 0.0 and is no error.
    EXPECT_EQ(account->getLastQuery(), 0.0);
    EXPECT_EQ(account->getErrorState(), 0);
    EXPECT_EQ(events.finished(), 1);

    account->clearScript();
    check();
    EXPECT_EQ(uids(), QStringList({"m1", "m2", "m3", "m4", "m5"})) << "the abort was this check's only";
    EXPECT_EQ(account->getStatusText(), "5 mails");
}

// --- deletions, whole mails, read flags ---

TEST_F(CheckCycleTest, QueuedDeletionsReachTheServerOnlyForMarkedMails)
{
    // Four queue entries, four ends: "a" is marked and has number 1, so it gets a command; "c" is
    // not marked and is dropped; "nobody" names no mail; "local-only" is marked but has number -1,
    // so it is removed without a command.
    account->mailbox = {message("a"), message("b"), message("c")};
    check();
    Mail *a = account->getMailList().findByUid(QStringLiteral("a"));
    Mail *c = account->getMailList().findByUid(QStringLiteral("c"));
    a->setState(MailState::MarkedForDeletion);
    Queue &queue = account->getDeleteQueue();
    queue.push(QStringLiteral("a"));
    queue.push(QStringLiteral("c")); // not marked: dropped
    queue.push(QStringLiteral("nobody"));
    Mail *local = knownMail(QStringLiteral("local-only"), -1); // not on the server
    local->setState(MailState::MarkedForDeletion);
    queue.push(QStringLiteral("local-only"));
    account->clearCalls();
    account->mailbox.append(message("local-only")); // listed now, but deleted before
    // The fixed lines leave "local-only" out. If it were listed, it would be renumbered and would
    // need a Delete command too.
    account->uidLines = {QStringLiteral("1 a"), QStringLiteral("2 b"), QStringLiteral("3 c")};

    // The count does not belong to this account, so its growth is compared: "a" and "local-only"
    // make 2, though the server saw one command.
    const int deletedBefore = GlobalSettings::getDeletedMailCount();
    check();
    EXPECT_TRUE(account->calls().contains("Delete 1"));
    EXPECT_EQ(account->calls().filter("Delete").size(), 1) << "a mail without number needs no command";
    EXPECT_TRUE(account->calls().contains("Expunge"));
    EXPECT_EQ(GlobalSettings::getDeletedMailCount() - deletedBefore, 2);
    EXPECT_TRUE(events.removed().contains("a"));
    EXPECT_TRUE(events.removed().contains("local-only"));
    EXPECT_EQ(c->getState(), MailState::Normal);
    EXPECT_FALSE(queue.notEmpty());
    EXPECT_TRUE(events.statuses().contains("deleting mail 1"));
    EXPECT_TRUE(events.statuses().contains("deleting mail -1"));
}

// Until the expunge succeeds a deletion is not final. A refusal leaves "a" in the list and sets
// its state back to Normal.
TEST_F(CheckCycleTest, FailedExpungeTakesTheDeletionsBack)
{
    account->mailbox = {message("a")};
    check();
    Mail *a = account->getMailList().findByUid(QStringLiteral("a"));
    a->setState(MailState::MarkedForDeletion);
    account->getDeleteQueue().push(QStringLiteral("a"));
    account->script(Op::Expunge, Outcome::Refuse);
    check();
    EXPECT_EQ(a->getState(), MailState::Normal);
    EXPECT_EQ(uids(), QStringList{"a"});
    EXPECT_EQ(errorLines(), QStringList{"! Cannot expunge mail box! [ServerException]"});
}

TEST_F(CheckCycleTest, QueuedWholeMailsAreRetrievedAndShownAgain)
{
    account->mailbox = {message("a")};
    check();
    Mail *a = account->getMailList().findByUid(QStringLiteral("a"));
    // With number -1 there is nothing to ask the server for: the UID leaves the queue, but the
    // mail's own flag stays set. The pointer is readable even if the check drops the mail, as
    // events holds removed mails.
    Mail *offServer = knownMail(QStringLiteral("elsewhere"), -1);
    offServer->setRetrieveQueued(true);
    a->setRetrieveQueued(true);
    account->getRetrieveQueue().push(QStringLiteral("elsewhere"));
    account->getRetrieveQueue().push(QStringLiteral("a"));
    account->clearCalls();
    check();
    EXPECT_EQ(account->calls().filter("Retrieve"), QStringList{"Retrieve 1"});
    EXPECT_FALSE(a->isRetrieveQueued());
    EXPECT_EQ(a->getSource().count(), 5) << "the whole message";
    EXPECT_TRUE(events.mailChanged().contains("a"));
    EXPECT_TRUE(offServer->isRetrieveQueued()) << "not on the server in this connection: stays queued";
    EXPECT_FALSE(account->getRetrieveQueue().notEmpty());
    EXPECT_TRUE(events.statuses().contains("retrieving full mail 1"));
}

TEST_F(CheckCycleTest, ReadMarksAreJoinedWithTheServer)
{
    account->mailbox = {message("seen-there"), message("read-here"), message("unread")};
    account->mailbox[0].seen = true;
    check();
    Mail *readHere = account->getMailList().findByUid(QStringLiteral("read-here"));
    Mail *seenThere = account->getMailList().findByUid(QStringLiteral("seen-there"));
    // The two sides are set against each other: the server has seen the first mail, the account
    // has read the second, and neither knows the third as read. Joining them adds the missing mark
    // on either side and takes none away.
    seenThere->setRead(false);
    readHere->setRead(true);

    account->clearCalls();
    check();
    EXPECT_TRUE(account->calls().filter("ReadFlags").isEmpty()) << "only with SyncReadStatus";

    account->setSyncReadStatus(true);
    check();
    EXPECT_TRUE(seenThere->isRead());
    EXPECT_TRUE(events.mailChanged().contains("seen-there"));
    EXPECT_EQ(account->storedFlags(), QStringList{"read-here"});
    EXPECT_FALSE(account->getMailList().findByUid(QStringLiteral("unread"))->isRead());
    EXPECT_TRUE(events.statuses().contains("setting mail flag 2"));
}

// --- failures ---

struct FailureCase
{
    const char *name;
    Op op;
    Outcome outcome;
    const char *logLine;
    int setup; // 0: new mail on the server; 1: a queued deletion; 2: a queued retrieval; 3: read flags
};

void PrintTo(const FailureCase &failure, std::ostream *os) { *os << failure.name; }

class CheckFailure : public CheckCycleTest, public ::testing::WithParamInterface<FailureCase>
{};

// The setup decides which steps are reached: an unknown mail leads to MailState and MailTop, a
// marked one to Delete and the second OpenInbox, a queued one to Retrieve, and the sync setting to
// ReadFlags and StoreFlag.
TEST_P(CheckFailure, EndsTheCheckWithTheErrorTextAndTheResumeCountdown)
{
    const FailureCase &failure = GetParam();
    Mail *known = knownMail(QStringLiteral("known"));
    // Read here and unseen on the server, which is what makes StoreFlag necessary in the last
    // case.
    known->setRead(true);
    account->mailbox = {message("known")};
    if (failure.setup == 0)
        account->mailbox.append(message("new"));
    if (failure.setup == 1) {
        known->setState(MailState::MarkedForDeletion);
        account->getDeleteQueue().push(QStringLiteral("known"));
    }
    if (failure.setup == 2)
        account->getRetrieveQueue().push(QStringLiteral("known"));
    if (failure.setup == 3)
        account->setSyncReadStatus(true);
    // OpenInbox runs after the login and again after a deletion; the 2 lets the first pass, so
    // that the later select is what fails.
    account->script(failure.op, failure.outcome, failure.op == Op::OpenInbox && failure.setup == 1 ? 2 : 0);
    check();

    const QStringList errors = errorLines();
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_EQ(errors.first(), failure.logLine);
    const QStringList log = queryLog();
    const int at = log.indexOf(errors.first());
    EXPECT_EQ(log.value(at + 1), "! Crash Stack Trace:");
    EXPECT_FALSE(log.value(at + 2).isEmpty()) << "the trace follows as one entry";
    const bool socketFailure = failure.outcome == Outcome::Raise;
    // A raised socket error and a refused step end on different paths, told apart by these two log
    // lines.
    EXPECT_EQ(log.contains("$ finished connecting on exception"), socketFailure);
    EXPECT_EQ(log.contains("$ finished connecting on server exception"), !socketFailure);
    EXPECT_EQ(account->getErrorState(), -1);
    EXPECT_EQ(account->getCountdown(), 3 * 60);
    EXPECT_EQ(account->getLastQuery(), 0.0);
    EXPECT_EQ(events.finished(), 1);
    // Cuts the log line down to its text: "! Cannot connect! [ServerException]" loses two
    // characters in front and everything from " [" on, which leaves "Error text: Cannot connect!".
    EXPECT_EQ(account->getStatusText(),
              QStringLiteral("Error text: ") + QString(failure.logLine).mid(2).section(QStringLiteral(" ["), 0, 0));
    // Of these cases a refused login alone makes the account forget the session password, and it
    // does so once.
    EXPECT_EQ(account->sessionPasswordForgotten(), failure.op == Op::Login ? 1 : 0);
    // True for SelectAfterDeletion alone: there the expunge is done before the select fails, so
    // "known" is really gone.
    const bool expunged = failure.setup == 1 && failure.op != Op::Delete;
    EXPECT_EQ(events.removed().contains("known"), expunged) << "a failed check drops no mail it did not see go";
    EXPECT_FALSE(account->getMailList().findByUid(QStringLiteral("new"))) << "not appended";
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, CheckFailure,
    ::testing::Values(
        FailureCase{"Connect", Op::Connect, Outcome::Refuse, "! Cannot connect! [ServerException]", 0},
        FailureCase{"ConnectRaises", Op::Connect, Outcome::Raise,
                    "! Socket error 110: Connection timed out [SocketError]", 0},
        FailureCase{"Login", Op::Login, Outcome::Refuse, "! Cannot login! Wrong credentials? [ServerException]", 0},
        FailureCase{"OpenInbox", Op::OpenInbox, Outcome::Refuse, "! Cannot open inbox! [ServerException]", 0},
        FailureCase{"MailCount", Op::MailCount, Outcome::Refuse, "! Cannot retrieve mail count! [ServerException]", 0},
        FailureCase{"MailboxSize", Op::MailboxSize, Outcome::Refuse,
                    "! Cannot retrieve mail box size! [ServerException]", 0},
        FailureCase{"UidList", Op::UidList, Outcome::Refuse, "! Cannot fetch mail IDs! [ServerException]", 0},
        FailureCase{"MailState", Op::MailState, Outcome::Refuse, "! Cannot retrieve mail flags! [ServerException]", 0},
        FailureCase{"MailTop", Op::MailTop, Outcome::Refuse, "! Cannot fetch mail! [ServerException]", 0},
        FailureCase{"MailTopRaises", Op::MailTop, Outcome::Raise,
                    "! Socket error 110: Connection timed out [SocketError]", 0},
        FailureCase{"Delete", Op::Delete, Outcome::Refuse, "! Cannot delete mail! [ServerException]", 1},
        FailureCase{"SelectAfterDeletion", Op::OpenInbox, Outcome::Refuse, "! Cannot select inbox! [ServerException]",
                    1},
        FailureCase{"Retrieve", Op::Retrieve, Outcome::Refuse, "! Cannot retrieve full mail! [ServerException]", 2},
        FailureCase{"ReadFlags", Op::ReadFlags, Outcome::Refuse, "! Cannot retrieve mail flags! [ServerException]", 3},
        FailureCase{"StoreFlag", Op::StoreFlag, Outcome::Refuse, "! Cannot synchronize mail flags! [ServerException]",
                    3}),
    [](const auto &info) { return std::string(info.param.name); });

// Three checks in a row. "b" is counted as new when listed but not kept without its top; the
// refused list then leaves "a" alone; the third check meets "b" as unknown again and fetches it.
TEST_F(CheckCycleTest, UidListFailureKeepsMailsAndANewFetchFindsTheTopAgain)
{
    knownMail(QStringLiteral("a"));
    account->mailbox = {message("a"), message("b")};
    account->script(Op::MailTop, Outcome::Raise);
    check();
    EXPECT_EQ(uids(), QStringList{"a"}) << "the mail whose top failed is not kept with the error as its text";
    EXPECT_EQ(account->getNewCount(), 1) << "counted when it was listed";

    account->clearScript();
    account->script(Op::UidList, Outcome::Refuse);
    check();
    EXPECT_EQ(uids(), QStringList{"a"}) << "a list that cannot be had removes nothing";
    EXPECT_EQ(events.removed(), QStringList());

    account->clearScript();
    check();
    EXPECT_EQ(uids(), QStringList({"a", "b"}));
}

// A resume interval of -1 means no further attempt: after the failure the mode turns to Manual and
// no countdown is left.
TEST_F(CheckCycleTest, ResumeIntervalMinusOneSwitchesToManual)
{
    account->setIntervals(5, -1);
    account->script(Op::Connect, Outcome::Refuse);
    check();
    EXPECT_EQ(account->getMode(), QueryMode::Manual);
    EXPECT_EQ(account->getCountdown(), 0);
}

// The connection is closed after a failed step too. When that raises as well, the log and the
// status keep the first error, and the finish is still raised once.
TEST_F(CheckCycleTest, OnlyTheFirstFailureOfACheckIsRecorded)
{
    account->script(Op::OpenInbox, Outcome::Refuse);
    account->script(Op::Disconnect, Outcome::Raise);
    check();
    EXPECT_EQ(errorLines(), QStringList{"! Cannot open inbox! [ServerException]"});
    EXPECT_EQ(account->getStatusText(), "Error text: Cannot open inbox!");
    EXPECT_EQ(events.finished(), 1);
}

TEST_F(CheckCycleTest, ControlCharactersOfTheErrorTextBecomeBlanks)
{
    class MultiLineError : public ScriptedServer
    {
    public:
        using ScriptedServer::ScriptedServer;
        // Carriage return, line feed and tab are replaced one for one, hence two blanks after
        // "line one" and a single one before "two".
        QString getErrorText(const std::exception &) override { return QStringLiteral("line one\r\nline\ttwo"); }
    };
    account = std::make_unique<MultiLineError>(events.serverHandler(), events.mailHandler());
    account->script(Op::Connect, Outcome::Refuse);
    check();
    EXPECT_EQ(account->getStatusText(), "line one  line two");
}

TEST_F(CheckCycleTest, NestedFailuresAreLoggedOutermostFirst)
{
    class NestedFailure : public ScriptedServer
    {
    public:
        using ScriptedServer::ScriptedServer;
        bool openInbox() override
        {
            try {
                throw ServerException(QStringLiteral("inner"));
            } catch (...) {
                // Has to be thrown inside the catch block, where the current exception is attached
                // as the nested one. The log follows that chain; the outer line also carries the
                // inner text after a line break.
                std::throw_with_nested(std::runtime_error("outer"));
            }
        }
    };
    account = std::make_unique<NestedFailure>(events.serverHandler(), events.mailHandler());
    check();
    EXPECT_EQ(errorLines(), QStringList({"! outer\r\ninner [std::runtime_error]", "! inner [ServerException]"}));
}

// --- the account list's pause column ---

TEST_F(CheckCycleTest, ModeTextShowsTheCountdown)
{
    // Up to 60 the bare seconds are shown, from 61 on minutes and two-digit seconds: 125 is 2 * 60
    // + 5, so "2:05". Minutes are not turned into hours, and -1 marks a running check.
    const std::pair<qint32, const char *> countdowns[] = {{0, "0"},      {60, "60"},      {61, "1:01"},
                                                          {125, "2:05"}, {3600, "60:00"}, {-1, "active"}};
    for (const auto &[countdown, text] : countdowns) {
        account->setCountdown(countdown);
        EXPECT_EQ(account->getModeText(), text) << countdown;
    }
    account->setMode(QueryMode::Manual);
    EXPECT_EQ(account->getModeText(), "manual");
    account->setMode(QueryMode::Deactivated);
    EXPECT_EQ(account->getModeText(), "deactivated");
}

TEST_F(CheckCycleTest, FromMailFindsTheOwningAccount)
{
    Mail *mail = knownMail(QStringLiteral("a"));
    EXPECT_EQ(BaseServer::fromMail(mail), account.get());
    EXPECT_EQ(BaseServer::fromMail(nullptr), nullptr);
}

// --- the spam scanner's session ---

TEST_F(CheckCycleTest, WithTheScannersMessagesDeliveredQueryFinishedComesOnceFromIt)
{
    MainThreadReceiver receiver;
    SpamMessageDispatcher dispatcher(receiver);
    Servers servers;
    servers.append(account.get());
    SpamScanner::setWindow(&receiver);
    SpamScanner::setServers(&servers);
    settings.getCommon()->setSpamCheck(true);
    account->mailbox = {message("a")};
    std::atomic<int> spamChecks{0};
    // Counts the message and passes it on; without the call to onSpamCheckMail() the mail would
    // not reach the scanner.
    receiver.setHandler(WindowMessage::SpamCheckMail, [&](quintptr scanner, qintptr mail) {
        ++spamChecks;
        SpamMessageDispatcher::onSpamCheckMail(scanner, mail);
    });

    for (int round = 1; round <= 2; ++round) {
        account->startQuery(GlobalSettings::currentCheckOptions());
        // finished() is compared for equality, so a second finish in one round makes the test
        // fail. waitFinished() would block this thread and with it its event loop.
        waitFor([&] { return events.finished() == round && !account->isInCheck(); });
        processEventsFor(50); // late messages would arrive now
        EXPECT_EQ(events.finished(), round);
        EXPECT_FALSE(account->isSpamCheckRunning()) << "the session is closed again";
    }
    // Two checks ran, but "a" was new in the first alone.
    EXPECT_EQ(spamChecks, 1) << "the new mail went to the scanner";

    account->script(Op::Connect, Outcome::Refuse); // no session was begun
    account->startQuery(GlobalSettings::currentCheckOptions());
    waitFor([&] { return events.finished() == 3 && !account->isInCheck(); });
    processEventsFor(50);
    EXPECT_EQ(events.finished(), 3);

    // The scanner must let go of the two locals before they are destroyed, and the account leaves
    // the list because the fixture owns it.
    SpamScanner::setWindow(nullptr);
    SpamScanner::setServers(nullptr);
    servers.remove(0);
}

// Handlers run on the worker's thread and may call back into the account: the
// check cycle raises its events only after it has let go of its own lock.
TEST_F(CheckCycleTest, QueryFinishedHandlerMayStartTheNextCheck)
{
    // Counts finishes so that the first alone starts another check; without it each check would
    // start the next without end.
    std::atomic<int> finishedSeen{0};
    ServerEventHandler recording = events.serverHandler();
    account = std::make_unique<ScriptedServer>(
        [&](BasePropertyServer *server, ServerEvent event) {
            // Recorded first, and the recorder's lock is released again before startQuery() can
            // raise an event of its own.
            recording(server, event);
            if (event == ServerEvent::QueryFinished && finishedSeen.fetch_add(1) == 0)
                static_cast<ScriptedServer *>(server)->startQuery(GlobalSettings::currentCheckOptions());
            return true;
        },
        events.mailHandler());
    account->setIntervals(5, 3);
    account->mailbox = {message("a")};
    account->startQuery(GlobalSettings::currentCheckOptions());
    ASSERT_TRUE(events.waitFinished(2));
    ASSERT_TRUE(eventually([&] { return !account->isInCheck(); }));
    EXPECT_EQ(account->calls().count(QStringLiteral("Connect")), 2);
    EXPECT_EQ(account->getErrorState(), 0);
    EXPECT_EQ(events.lastStatus(), "1 mail");
    // The handler refers to local variables of this test, so the account must go before they do;
    // TearDown() would be too late.
    account.reset();
}

TEST_F(CheckCycleTest, MailRemovedHandlerMayAskTheAccountWhileTheCheckEnds)
{
    // -1 means that the handler did not run; 0 and 1 carry its answer.
    std::atomic<int> askedInCheck{-1};
    MailEventHandler recording = events.mailHandler();
    account = std::make_unique<ScriptedServer>(events.serverHandler(), [&](Mail *mail, MailEvent event) {
        if (event == MailEvent::MailRemoved)
            askedInCheck = static_cast<ScriptedServer *>(BaseServer::fromMail(mail))->isInCheck() ? 1 : 0;
        return recording(mail, event);
    });
    account->setIntervals(5, 3);
    knownMail(QStringLiteral("gone"));
    account->mailbox = {message("kept")};
    check();
    EXPECT_EQ(events.removed(), QStringList{"gone"});
    EXPECT_EQ(askedInCheck.load(), 1) << "removed as the check ends, before the worker leaves it";
    EXPECT_EQ(uids(), QStringList{"kept"});
    // Destroyed while recording and askedInCheck, which its handler uses by reference, still
    // exist.
    account.reset();
}
