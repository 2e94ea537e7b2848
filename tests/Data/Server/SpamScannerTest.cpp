/*
 * Runs the spam scanner against a loopback DNS peer and judges it by what a mail and its account
 * show afterwards: the log lines, the spam flag, the status text and the number of reported ends.
 * Most tests follow one path: an account gets block lists, mails get Received lines, postCheck
 * posts the session from a worker thread and delivers the messages on the main one, and
 * waitForQueryFinished runs the event loop until the answers are in. The look-up time-out is
 * shared by the scanners, so the fixture resets it around each test. Tests that post to the
 * scanner themselves must call addAccount before setBlockLists, since that call hands the lists to
 * accounts that already exist.
 */
#include "SpamScannerTestSupport.h"
#include "support/WaitFor.h"
#include "Platform/Texts/Gettext.h"

#include <QElapsedTimer>

#include <arpa/inet.h>

using namespace std::chrono_literals;

namespace {

// These addresses come from the ranges reserved for documentation. They count as public relays
// here, so the filter for private addresses does not drop them.
const QString listedRelay = QStringLiteral("203.0.113.7");     // bl.test: 127.0.0.2
const QString unlistedRelay = QStringLiteral("198.51.100.99"); // bl.test: NXDOMAIN
const QString timeoutZone = QStringLiteral("timeout.test");    // never answered

} // namespace

// Four mails go through one session with a single list entry, so each gets one check and a log of
// its own. The order in which answers arrive between mails therefore does not matter.
TEST_F(SpamScannerTest, AnswersOfTheBlockListMarkAndLogEachMail)
{
    RecordedAccount &account = addAccount();
    setBlockLists({{"bl.test", "127.0.0.2", "0"}});
    struct Case
    {
        QString relay;
        QString logLine;
        bool spam;
    };
    const std::vector<Case> cases = {
        {listedRelay, "Positive spam check for 203.0.113.7 bl.test with result 127.0.0.2", true},
        {unlistedRelay, "Negative spam check for 198.51.100.99 bl.test", false},
        {"198.51.100.23", "Negative spam check for 198.51.100.23 bl.test with result 127.0.0.4 (expected 127.0.0.2)",
         false},
        // Two A records: the matching one decides, both are logged in the server's order.
        {"192.0.2.5", "Positive spam check for 192.0.2.5 bl.test with result 127.0.0.10 127.0.0.2", true},
    };
    std::vector<Mail *> mails;
    for (const Case &c : cases)
        mails.push_back(account.addMail({receivedFrom(c.relay)}));

    postCheck(account, mails);
    ASSERT_TRUE(waitForQueryFinished(account));

    // Counts the marked mails from the table, here two: the first and the last. Flag writes and
    // change events must both equal it, so a negative answer may cause neither.
    int spamCount = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].relay.toStdString());
        EXPECT_EQ(logOf(mails[i]), QStringList({"Starting 1 spam checks", cases[i].logLine}));
        EXPECT_EQ(mails[i]->isSpam(), cases[i].spam);
        spamCount += cases[i].spam ? 1 : 0;
    }
    EXPECT_EQ(cache.spamFlagsWritten.load(), spamCount);
    EXPECT_EQ(int(account.changedMails.size()), spamCount) << "the windows repaint each marked mail";
    // Keeps the event loop running a little longer, so that a second report of the end would still
    // be counted before the next line looks.
    processFor(50);
    EXPECT_EQ(account.queryFinishedCount(), 1);
    EXPECT_EQ(account.getStatusText(), "Connected");
    EXPECT_FALSE(account.isBusy());
}

TEST_F(SpamScannerTest, ExpectedAddressesAndPrefixesDecideAgainstARealAnswer)
{
    // all.test answers 127.0.0.3 for every name; up to ten entries run at once,
    // so every one of them is evaluated even after the mail is marked.
    RecordedAccount &account = addAccount();
    const QStringList matching = {"127.0.0.3", "127.0.0.0/8", "127.0.0.2/31", "1.2.3.4/0"};
    const QStringList notMatching = {"127.0.0.4", "127.0.0.4/31", "", "bogus", "127.0.0.3/33"};
    // Four matching and five other rows make nine look-ups, which fit into the ten slots together.
    std::vector<std::array<QString, 3>> rows;
    for (const QString &result : matching + notMatching)
        rows.push_back({"all.test", result, "0"});
    setBlockLists(rows);
    Mail *mail = account.addMail({receivedFrom(listedRelay)});

    postCheck(account, {mail});
    ASSERT_TRUE(waitForQueryFinished(account));

    const QStringList log = logOf(mail);
    // The positive line does not name the expected entry, so the four matching rows leave four
    // equal lines and only their number can be checked.
    EXPECT_EQ(log.count("Positive spam check for 203.0.113.7 all.test with result 127.0.0.3"), matching.size());
    for (const QString &expected : notMatching)
        EXPECT_TRUE(log.contains(QStringLiteral("Negative spam check for 203.0.113.7 all.test with result 127.0.0.3 "
                                                "(expected %1)")
                                     .arg(expected)))
            << expected.toStdString();
    EXPECT_TRUE(mail->isSpam());
    // Four entries match, yet the flag is written once: a further match on a marked mail adds a
    // log line but no second write.
    EXPECT_EQ(cache.spamFlagsWritten.load(), 1) << "marked once";
}

// Tests parsing and comparing alone. It needs no account, event loop or DNS peer, hence no
// fixture.
TEST(SpamScannerResult, AddressOrAddressWithPrefix)
{
    struct Case
    {
        const char *result;
        const char *answer;
        bool matches;
    };
    const Case cases[] = {
        {"127.0.0.2", "127.0.0.2", true},        {"127.0.0.2", "127.0.0.4", false},
        {"127.0.0.0/16", "127.0.255.255", true}, {"127.0.0.0/16", "127.1.0.0", false},
        {"127.0.0.128/25", "127.0.0.255", true}, {"127.0.0.128/25", "127.0.0.127", false},
        {"10.0.0.0/0", "192.0.2.1", true},       {"127.0.0.2/32", "127.0.0.3", false},
        {"127.0.0.2/32", "127.0.0.2", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.result) + " / " + c.answer);
        const auto expected = SpamScanner::parseResult(QString::fromLatin1(c.result));
        // An ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(expected.has_value());
        // matches takes the address in host byte order, while inet_addr returns network order.
        // Without ntohl the prefix would be compared with the wrong bytes on a little-endian
        // machine.
        EXPECT_EQ(expected->matches(ntohl(inet_addr(c.answer))), c.matches);
    }
    for (const char *invalid : {"", "bogus", "127.0.0.2/", "127.0.0.2/33", "127.0.0.2/-1", "/8", "255.255.255.255",
                                "127.0.0.0/x", "127.0.0.0/8/8"}) {
        EXPECT_FALSE(SpamScanner::parseResult(QString::fromLatin1(invalid)).has_value()) << invalid;
    }
}

// The option belongs to a list entry and limits how many relays that entry checks, counted from
// the topmost Received line. The number of checks is the relays picked times the entries, and
// equal entries are not merged.
TEST_F(SpamScannerTest, TheOptionPicksTheRelaysAndEveryEntryCounts)
{
    RecordedAccount &account = addAccount();
    const QStringList abc = {"198.51.100.1", "198.51.100.2", "198.51.100.3"}; // A delivered last
    struct Case
    {
        QString option;
        int entries;
        QStringList relays;
        QStringList checked;
    };
    // "1" and "2" take the first one or two relays, "0" takes them all, and the unreadable "x"
    // acts like "0". A "2" with a single relay just checks that one. The last case makes 3 relays
    // x 4 entries = 12 checks, more than the ten slots, so two of them have to wait their turn.
    const std::vector<Case> cases = {
        {"0", 1, abc, abc},           {"1", 1, abc, {abc[0]}}, {"2", 1, abc, {abc[0], abc[1]}},
        {"2", 1, {abc[0]}, {abc[0]}}, {"x", 1, abc, abc},      {"0", 4, abc, abc},
    };
    // The account is reused and its count of reported ends keeps growing, so round n has to wait
    // for the nth report. Waiting for one would return at once from the second round on.
    int finished = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option.toStdString() + " x" + std::to_string(c.entries) + " relays "
                     + std::to_string(c.relays.size()));
        setBlockLists(std::vector<std::array<QString, 3>>(c.entries, {"bl.test", "127.0.0.2", c.option}));
        QStringList received;
        for (const QString &relay : c.relays)
            received.append(receivedFrom(relay));
        Mail *mail = account.addMail(received);
        postCheck(account, {mail});
        ASSERT_TRUE(waitForQueryFinished(account, ++finished));

        const QStringList log = logOf(mail);
        const int checks = int(c.checked.size()) * c.entries;
        EXPECT_EQ(log.value(0), QStringLiteral("Starting %1 spam checks").arg(checks));
        QStringList expected;
        for (const QString &relay : c.checked)
            for (int i = 0; i < c.entries; ++i)
                expected.append(QStringLiteral("Negative spam check for %1 bl.test").arg(relay));
        // Only the start line has a fixed place. Answers come back in whatever order the look-ups
        // end, so both lists are sorted before they are compared.
        QStringList answered = log.mid(1);
        answered.sort();
        expected.sort();
        EXPECT_EQ(answered, expected);
    }
}

TEST_F(SpamScannerTest, PrivateAndMalformedRelaysAreNotLookedUp)
{
    RecordedAccount &account = addAccount();
    // all.test answers any name with the expected address, so a relay looked up by mistake would
    // show as a marked mail and as an extra log line.
    setBlockLists({{"all.test", "127.0.0.3", "0"}});
    struct Case
    {
        QString line;
        int checks;
    };
    const std::vector<Case> cases = {
        {receivedFrom("10.1.2.3"), 0},
        {receivedFrom("127.0.0.1"), 0},
        {receivedFrom("172.20.0.1"), 0},
        {receivedFrom("172.31.255.255"), 0},
        {receivedFrom("192.168.1.1"), 0},
        {receivedFrom("255.255.255.255"), 0},
        {receivedFrom("2001:db8::1"), 0},
        {"received: from relay.example ([198.51.100.9])", 0},
        {"Received:  from relay.example ([198.51.100.9])", 0},
        {receivedFrom("172.32.0.1"), 1},
        {"Received: from relay (helo) (198.51.100.9)", 1},
    };
    std::vector<Mail *> mails;
    for (const Case &c : cases)
        mails.push_back(account.addMail({c.line}));
    // The mails without a usable relay share the session with two that have one. They add nothing
    // to wait for, and the end is still reported.
    postCheck(account, mails);
    ASSERT_TRUE(waitForQueryFinished(account));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].line.toStdString());
        const QStringList log = logOf(mails[i]);
        EXPECT_EQ(log.value(0), QStringLiteral("Starting %1 spam checks").arg(cases[i].checks));
        // The start line is written even for zero checks; each look-up then adds exactly one line.
        EXPECT_EQ(log.size(), 1 + cases[i].checks);
        EXPECT_EQ(mails[i]->isSpam(), cases[i].checks > 0);
    }
}

TEST_F(SpamScannerTest, ALookupThatNeverAnswersTimesOutAndTheScannerReportsTheEndOfTheCheck)
{
    SpamScanner::setLookupTimeout(300ms);
    RecordedAccount &account = addAccount();
    setBlockLists({{timeoutZone, "127.0.0.2", "0"}});
    Mail *mail = account.addMail({receivedFrom(listedRelay)});
    // Plays the part of a running check. The flag is dropped again after postCheck, so from then
    // on the open look-up alone keeps the account busy.
    account.setQueryRunning(true);
    QElapsedTimer elapsed;
    elapsed.start();

    postCheck(account, {mail});
    account.setQueryRunning(false); // the check itself is over; its look-up is not
    EXPECT_TRUE(account.isBusy());
    EXPECT_TRUE(account.isSpamCheckRunning());
    // The blank at the end belongs to the text: no percentage follows it yet.
    EXPECT_EQ(account.getStatusText(), "Spam check ");
    EXPECT_EQ(account.queryFinishedCount(), 0);

    ASSERT_TRUE(waitForQueryFinished(account));
    // The clock was started before the look-up, so it must show at least the 300 ms; the 10 ms
    // less leave room for a coarse timer.
    EXPECT_GE(elapsed.elapsed(), 290);
    EXPECT_LT(elapsed.elapsed(), 2000) << "timed out by the sweep, not by some later answer";
    EXPECT_EQ(logOf(mail), QStringList({"Starting 1 spam checks",
                                        "ongoing spam check for 203.0.113.7 timeout.test aborted (Timeout 0.3 s)"}));
    // A time-out counts as no answer, so the mail stays unmarked.
    EXPECT_FALSE(mail->isSpam());
    EXPECT_FALSE(account.isBusy());
    EXPECT_EQ(account.getStatusText(), "Connected") << "the status from before the spam check returns";
    processFor(50);
    EXPECT_EQ(account.queryFinishedCount(), 1);
}

TEST_F(SpamScannerTest, TheEleventhLookupWaitsForAFreeSlot)
{
    // Long enough that a loaded machine cannot reach it within the first 150 ms.
    SpamScanner::setLookupTimeout(1500ms);
    RecordedAccount &account = addAccount();
    // Checks start last entry first: the ten time-out zones take every slot,
    // the two answering lists wait.
    std::vector<std::array<QString, 3>> rows = {{"bl.test", "127.0.0.2", "0"}, {"all.test", "127.0.0.3", "0"}};
    // With these ten the list has twelve rows. Taken from the end, rows 11 down to 2 fill the ten
    // slots, and all.test and bl.test are left over.
    for (int i = 0; i < 10; ++i)
        rows.push_back({timeoutZone, "127.0.0.2", "0"});
    setBlockLists(rows);
    Mail *mail = account.addMail({receivedFrom(listedRelay)});

    postCheck(account, {mail});
    // Runs the loop long enough for a loopback answer to arrive if one of the two waiting look-ups
    // had been sent too early.
    processFor(150);
    EXPECT_EQ(logOf(mail), QStringList({"Starting 12 spam checks"})) << "nothing answered while all slots are busy";
    ASSERT_TRUE(waitForQueryFinished(account));

    const QStringList log = logOf(mail);
    const QString timedOut = "ongoing spam check for 203.0.113.7 timeout.test aborted (Timeout 1.5 s)";
    const QString positive = "Positive spam check for 203.0.113.7 all.test with result 127.0.0.3";
    EXPECT_EQ(log.count(timedOut), 10);
    // A waiting check runs only once a time-out has freed a slot; the other
    // time-outs may end before or after its answer.
    ASSERT_TRUE(log.contains(positive));
    EXPECT_GT(log.indexOf(positive), log.indexOf(timedOut));
    // One check out of twelve is 100 / 12 = 8.3, which the status text awaited below shows as 8%.
    EXPECT_TRUE(mail->isSpam());
    // The first freed slot takes one waiting check while another still waits.
    EXPECT_TRUE(account.shownStatusTexts().contains("Spam check (8%)"));
    EXPECT_EQ(account.getStatusText(), "Connected");
}

TEST_F(SpamScannerTest, RemovingAMailCancelsItsLookupsWithoutLogLines)
{
    // Short, so that the wait at the end of this test outlasts it: 500 ms against 300 ms.
    SpamScanner::setLookupTimeout(300ms);
    RecordedAccount &account = addAccount();
    setBlockLists({{timeoutZone, "127.0.0.2", "0"}, {timeoutZone, "127.0.0.2", "0"}});
    Mail *removed = account.addMail({receivedFrom(listedRelay)});
    postCheck(account, {removed});
    // The look-ups must still be open here, or the removal below would have nothing to cancel.
    ASSERT_TRUE(account.isSpamCheckRunning());
    ASSERT_EQ(logOf(removed), QStringList({"Starting 2 spam checks"}));

    // The number -1 makes the mail one that removeUnnumbered takes out. The account's mail handler
    // then calls cancelMail before it deletes the mail; the other way round, running look-ups
    // would hold a dangling pointer. The variable must not be used after the removal.
    removed->setNumber(-1);
    EXPECT_EQ(account.getMailList().removeUnnumbered(), 1); // the handler cancels and frees it

    EXPECT_FALSE(account.isSpamCheckRunning());
    EXPECT_EQ(account.queryFinishedCount(), 1) << "its look-ups were the check's last ones";
    processFor(500); // past the time-out: a look-up left running would write to the freed mail
    EXPECT_EQ(account.queryFinishedCount(), 1);
}

TEST_F(SpamScannerTest, CancelAllFromAnotherThreadRunsOnTheMainThread)
{
    RecordedAccount &account = addAccount();
    // Set after addAccount on purpose: this test does not go through postCheck, so the account has
    // to receive its lists here. Twelve entries fill the ten slots and leave two queued, which
    // gives both kinds of cancel line.
    setBlockLists(std::vector<std::array<QString, 3>>(12, {timeoutZone, "127.0.0.2", "0"}));
    Mail *mail = account.addMail({receivedFrom(listedRelay)});
    SpamScanner *scanner = &account.scanner();
    // Posts the opening and the mail but no end, like a check that is aborted halfway. The join
    // makes sure both messages are in the queue before the main thread delivers them.
    std::thread([scanner, mail] {
        scanner->postSessionBegin();
        scanner->postCheckMail(mail);
    }).join();
    QCoreApplication::sendPostedEvents(&receiver);
    ASSERT_TRUE(account.isSpamCheckRunning());

    std::thread aborter([scanner] { scanner->cancelAll(); });
    // The main thread is blocked in this join and handles no messages, so cancelAll must return
    // without waiting for it; a blocking hand-over would deadlock here.
    aborter.join();
    EXPECT_TRUE(account.isSpamCheckRunning()) << "handed to the main thread, not run on the aborting one";
    ASSERT_TRUE(waitFor([&] { return !account.isSpamCheckRunning(); }));

    const QStringList log = logOf(mail);
    // These are whole-line comparisons: a look-up ended by cancelling has no "(Timeout ...)" part.
    // Ten aborted and two queued account for all twelve.
    EXPECT_EQ(log.count("ongoing spam check for 203.0.113.7 timeout.test aborted"), 10);
    EXPECT_EQ(log.count("queued spam check for 203.0.113.7 timeout.test canceled"), 2);
    EXPECT_EQ(account.queryFinishedCount(), 0) << "the aborting check reports its end itself";
}

TEST_F(SpamScannerTest, ACheckWithoutNewMailReportsItsEndAtOnce)
{
    RecordedAccount &account = addAccount();
    setBlockLists({{"bl.test", "127.0.0.2", "0"}});
    postCheck(account, {});
    // There is nothing to wait for: the end is reported while postCheck delivers the messages.
    EXPECT_EQ(account.queryFinishedCount(), 1);
    // The first recorded text is the "Connected" that addAccount sets, so it is skipped. What
    // remains is the session's own text and the return to the earlier one.
    EXPECT_EQ(account.shownStatusTexts().mid(1), QStringList({"Spam check ", "Connected"}));
    EXPECT_FALSE(account.isBusy());
}

// Messages carry a scanner's serial and a mail pointer, and both can be out of date on arrival.
// The receiving side must find the scanner by its serial and the mail in that scanner's account
// before it acts; otherwise it drops the message.
TEST_F(SpamScannerTest, MessagesForOtherAccountsRemovedMailsOrGoneScannersAreDropped)
{
    RecordedAccount &first = addAccount();
    RecordedAccount &second = addAccount();
    setBlockLists({{"bl.test", "127.0.0.2", "0"}});
    Mail *mail = first.addMail({receivedFrom(listedRelay)});
    // createMail alone puts the mail in no list, so nobody else frees it and the test deletes it
    // at the end.
    Mail *stranger = first.getMailList().createMail(); // in no list
    stranger->getHeader().add(ByteText::narrow(receivedFrom(listedRelay)));

    // The mail is in the first account, but the serial is that of the second one's scanner. The
    // next message has the right serial and a mail that is in no list.
    receiver.postMessage(WindowMessage::SpamCheckMail, quintptr(second.scanner().serial()), qintptr(mail));
    receiver.postMessage(WindowMessage::SpamCheckMail, quintptr(first.scanner().serial()), qintptr(stranger));
    auto gone = std::make_unique<SpamScanner>(&first);
    // The serial has to be read before the scanner is destroyed.
    const qintptr goneSerial = qintptr(gone->serial());
    gone.reset();
    // In this kind of message the serial is the second value; in SpamCheckMail it is the first.
    // Zero, sent next, must not find a scanner either.
    receiver.postMessage(WindowMessage::SpamSession, 1, goneSerial);
    receiver.postMessage(WindowMessage::SpamSession, 1, 0);
    QCoreApplication::sendPostedEvents(&receiver);

    // Not even a start line may appear, so the messages were dropped before any check was set up.
    EXPECT_TRUE(logOf(mail).isEmpty());
    EXPECT_TRUE(logOf(stranger).isEmpty());
    EXPECT_FALSE(first.isSpamCheckRunning());
    EXPECT_FALSE(second.isSpamCheckRunning());
    delete stranger;
}

TEST_F(SpamScannerTest, AMessageOfAFreedScannerDoesNotReachTheOneThatTookItsAddress)
{
    RecordedAccount &account = addAccount();
    // The successor is built where the freed scanner was, as an allocator may do.
    alignas(SpamScanner) unsigned char place[sizeof(SpamScanner)];
    auto *freed = new (place) SpamScanner(&account);
    // The message is only queued here. It is delivered after the scanner is gone and its successor
    // stands at the same address, where a look-up by pointer would take one for the other. The
    // serial keeps them apart.
    std::thread([freed] { freed->postSessionBegin(); }).join();
    freed->~SpamScanner();
    auto *successor = new (place) SpamScanner(&account);
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_FALSE(successor->isBusy()) << "the stale message opened the new scanner's session";

    std::thread([successor] { successor->postSessionBegin(); }).join();
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_TRUE(successor->isBusy()) << "its own message still reaches it";
    // Closes the session, then ends the object by hand: it was built with placement new in a local
    // buffer, so no delete runs its destructor.
    successor->setSession(false);
    successor->~SpamScanner();
}

// isBusy is true when either the query flag or the scanner's session is set. Each is raised alone
// here, to show that one does not imply the other.
TEST_F(SpamScannerTest, AnAccountIsBusyWhileItsCheckOrItsScannerRuns)
{
    RecordedAccount &account = addAccount();
    RecordedAccount &other = addAccount();
    EXPECT_FALSE(account.isBusy());
    account.setQueryRunning(true);
    EXPECT_TRUE(account.isQueryRunning());
    EXPECT_TRUE(account.isBusy());
    EXPECT_FALSE(account.isSpamCheckRunning());
    account.setQueryRunning(false);

    account.scanner().setSession(true);
    EXPECT_TRUE(account.isBusy());
    EXPECT_TRUE(account.isSpamCheckRunning());
    account.scanner().setSession(false);
    EXPECT_FALSE(account.isBusy());

    // Ownership holds for the account's own scanner; another account's scanner and null are both
    // refused.
    EXPECT_TRUE(account.ownsSpamScanner(&account.scanner()));
    EXPECT_FALSE(account.ownsSpamScanner(&other.scanner()));
    EXPECT_FALSE(account.ownsSpamScanner(nullptr));
}

TEST_F(SpamScannerTest, LogAndStatusTextsGoThroughTheTranslation)
{
    // The program's own translation call, as the language choice installs it.
    Gettext::install(
        [](const char *english) {
            // Looks texts up by their exact English form and returns the rest unchanged, which is
            // why "Connected" and the other log lines stay as they are.
            const QString text = QString::fromUtf8(english);
            if (text == "Spam check")
                return QStringLiteral("Spamprüfung");
            // The translation moves the %s to the front, so the number has to go where the
            // translated text wants it: "1 Spamprüfungen beginnen".
            if (text == "Starting %s spam checks")
                return QStringLiteral("%s Spamprüfungen beginnen");
            return text;
        },
        nullptr);
    RecordedAccount &account = addAccount();
    setBlockLists({{"bl.test", "127.0.0.2", "0"}});
    Mail *mail = account.addMail({receivedFrom(unlistedRelay)});
    postCheck(account, {mail});
    // The key has no blank at its end, so the one seen here is added after the translation.
    EXPECT_EQ(account.getStatusText(), "Spamprüfung ");
    ASSERT_TRUE(waitForQueryFinished(account));
    // The hook serves the whole process and must not reach later tests. The log is read after its
    // removal and is still translated: a line gets its language when it is written.
    Gettext::install(nullptr, nullptr);
    EXPECT_EQ(logOf(mail).value(0), "1 Spamprüfungen beginnen");
    EXPECT_EQ(account.getStatusText(), "Connected");
}

TEST_F(SpamScannerTest, WhileTheProgramIsTerminatingTheMessagesAreIgnored)
{
    RecordedAccount &account = addAccount();
    setBlockLists({{"bl.test", "127.0.0.2", "0"}});
    // The relay is a listed one, so a check that ran after all would mark the mail. The child
    // tests log, busy state, flag and status text together and reports the outcome through its
    // exit code; what it changes does not reach the parent.
    Mail *mail = account.addMail({receivedFrom(listedRelay)});
    // The quit flag is never cleared, so this runs in a child process.
    EXPECT_EXIT(
        {
            GlobalSettings::setTerminating();
            postCheck(account, {mail});
            processFor(100);
            const bool untouched =
                logOf(mail).isEmpty() && !account.isBusy() && !mail->isSpam() && account.getStatusText() == "Connected";
            std::_Exit(untouched ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
