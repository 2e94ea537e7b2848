/*
 * Runs UpdateCheck against HTTP servers on the loopback address and checks what the user would
 * see. A test sets the local version and the address of the version file, then calls check(),
 * which starts one check and waits until state 1 is reported. Meanwhile RecordingUi collects the
 * messages and program starts in the fixture's lists, which the test then compares. UpdateCheck
 * keeps its version, addresses and failure memory in static state, so the fixture sets them before
 * each test and clears the first two afterwards. The address must be set before check() is called.
 */
#include "WebTestSupport.h"

#include "Services/UpdateCheck.h"
#include "Platform/MainThreadReceiver.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "Settings/UiHooks.h"
#include "support/FakeHttpServer.h"
#include "support/TestPeers.h"
#include "support/WaitFor.h"

#include <QDate>
#include <QThread>

#include <atomic>

namespace {

// Filled by position from the arguments of showMessage, so the order of the fields has to match
// that call.
struct Shown
{
    QString text;
    unsigned flags;
    int image;
};

struct Started
{
    QString program;
    QStringList arguments;
    QString errorText;
};

class UpdateCheckTest : public ::testing::Test
{
protected:
    // The user interface the checks are given: records what they show and start.
    class RecordingUi : public NoUi
    {
    public:
        explicit RecordingUi(UpdateCheckTest &test) : test(test) {}
        // Runs while the check is still under way, hence the expectation that it is busy. The
        // message is recorded before the answer is worked out, so an onMessage callback can tell
        // the first message from a later one by the size of shown.
        int showMessage(const QString &text, unsigned flags, int image) override
        {
            test.shown.append({text, flags, image});
            EXPECT_TRUE(UpdateCheck::isBusy());
            return test.onMessage ? test.onMessage() : test.answer;
        }
        void startProgram(const QString &program, const QStringList &arguments, const QString &error) override
        {
            test.started.append({program, arguments, error});
        }

    private:
        UpdateCheckTest &test;
    };

    // Starts each test as version 2.9, not a beta, 64 bit. The memory of a reported automatic
    // failure outlives a fixture, so without forgetting it an earlier test could silence the first
    // failure that a later one expects.
    UpdateCheckTest()
    {
        UpdateCheck::setLocalVersion({QStringLiteral("2.9"), false, true});
        UpdateCheck::forgetAutomaticFailure();
    }
    ~UpdateCheckTest() override
    {
        UpdateCheck::setLocalVersion({});
        UpdateCheck::setAddresses(QString(), QString());
    }

    // Serves the version file with this content.
    void serve(const QByteArray &version)
    {
        // The content is captured by value because requests arrive after serve() has returned.
        // Assigning a new server also ends the previous one, so a test can call this once per
        // table row.
        server = std::make_unique<FakeHttpServer>(
            [version](const FakeHttpServer::Request &) { return FakeHttpServer::reply(200, "OK", version); });
        // The address can be built only now, since the port is known once the server exists.
        UpdateCheck::setAddresses(localUrl(server->port(), QStringLiteral("/velmorant2_version.txt")), downloadPage);
    }

    // Runs one check to its end and gives the states it reported.
    QList<int> check(bool manual)
    {
        // State 1 ends the wait, so it serves as the mark that a check is over, whether or not it
        // succeeded.
        QList<int> states;
        bool onMain = true;
        UpdateCheck::start(ui, manual, [&](const QString &text, int state) {
            // Once a report has arrived on another thread the flag stays false, so a single stray
            // report fails the test.
            onMain = onMain && QThread::currentThread() == receiver.thread();
            // Only state 0 comes with a text; for the other states it has to be empty.
            EXPECT_EQ(text, state == 0 ? QStringLiteral("Checking for new version") : QString());
            states << state;
        });
        EXPECT_TRUE(waitFor([&] { return states.contains(1); }));
        EXPECT_TRUE(onMain);
        return states;
    }

    double lastCheck() { return settings.getCommon()->getLastUpdateCheck(); }
    // Gives the date in the form the settings store it: whole days since 30 December 1899, so 1
    // January 1900 would be 2.
    static double today() { return QDate(1899, 12, 30).daysTo(QDate::currentDate()); }

    const QString downloadPage = QStringLiteral("https://download.example.test/download.shtml");
    // As a member it keeps the short limits in force for the whole test body and restores the
    // program's own when the fixture is destroyed.
    ShortHttpLimits limits;
    GlobalSettings settings{false};
    MainThreadReceiver receiver;
    std::unique_ptr<FakeHttpServer> server;
    QList<Shown> shown;
    QList<Started> started;
    // No is the default, so a test that doesn't care about the answer starts no program.
    int answer = MessageCodes::ResultNo;
    std::function<int()> onMessage;
    RecordingUi ui{*this};
};

const unsigned warning = MessageCodes::IconWarning;

} // namespace

// Parts are compared from left to right as numbers: 2.10 against 2.9 ties on 2, then 10 beats 9,
// although as text "10" sorts first. Leading zeros don't count, and a part that isn't a number
// counts as 0. When the shared parts are equal, the version with more parts wins, even if the
// extra part is empty, as in "2." against "2". The last row has a number too large for 32 bits,
// which must still come out greater than 1.
TEST(UpdateCheckCompare, VersionsAreComparedPartByPartAsNumbers)
{
    const struct
    {
        const char *remote;
        const char *local;
        int sign;
    } cases[] = {
        {"2.10", "2.9", 1},
        {"2.9", "2.10", -1},
        {"2.10", "2.10", 0},
        {"2.010", "2.10", 0},
        {"2.10.1", "2.10", 1},
        {"2", "2.10", -1},
        {"3", "2.10", 1},
        {"2.x", "2.0", 0},
        {"", "2.0", -1},
        {"2.0", "", 1},
        {"", "", 0},
        {"2.", "2", 1},
        {"99999999999.0", "1.0", 1},
    };
    for (const auto &c : cases) {
        const int result = UpdateCheck::compareVersions(QString::fromUtf8(c.remote), QString::fromUtf8(c.local));
        // Only the sign of the result is promised, so it is reduced to -1, 0 or 1: a result of 5
        // gives 1 - 0 = 1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.remote << " against " << c.local;
    }
}

// An automatic check also speaks up when there is a newer version. State 2 between 0 and 1 is seen
// in the runs that show a result of the comparison; a failed check shows its message without it.
TEST_F(UpdateCheckTest, NewerVersionOnThePeerIsAnnouncedAndYesOpensTheDownloadPage)
{
    UpdateCheck::setAddresses(localUrl(TestPeers::port("HTTP_PORT"), QStringLiteral("/velmorant2_version.txt")),
                              downloadPage);
    answer = MessageCodes::ResultYes;
    EXPECT_EQ(check(false), (QList<int>{0, 2, 1}));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("There is a newer version!\n\nThe current Velmorant version is 2.10.\n"
                                            "Your Velmorant version is 2.9 64bit.\n\n"
                                            "Do you want to open the Velmorant website?\n\n")
                                 + downloadPage);
    EXPECT_EQ(shown[0].flags, warning | MessageCodes::YesNo);
    EXPECT_EQ(shown[0].image, 30);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].program, QStringLiteral("xdg-open"));
    EXPECT_EQ(started[0].arguments, QStringList{downloadPage});
    EXPECT_EQ(started[0].errorText, QStringLiteral("Cannot open URL!"));
    // A completed check records the day, which the failure tests below contrast with.
    EXPECT_EQ(lastCheck(), today());
    EXPECT_FALSE(UpdateCheck::isBusy());
}

TEST_F(UpdateCheckTest, NoOpensNothing)
{
    serve("2.10");
    answer = MessageCodes::ResultNo;
    check(true);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(started.isEmpty());
}

// A manual check answers in each of these rows, while an automatic one stays silent unless there
// is something newer. A beta counts as older than the release of the same number, so 2.10 Beta is
// offered 2.10. The remote text is trimmed before use. 2.010 and 2.10 are equal as numbers but
// differ as text, and that is reported as the local version being newer.
TEST_F(UpdateCheckTest, MessagesOfTheComparison)
{
    const QString newer = QStringLiteral("There is a newer version!");
    const struct
    {
        const char *name;
        QByteArray remote;
        UpdateCheck::LocalVersion local;
        bool manual;
        QString message; // "" for none
        QList<int> states;
    } cases[] = {
        {"same version, manual",
         "2.10\n",
         {"2.10", false, false},
         true,
         "You are using the latest version 2.10.",
         {0, 2, 1}},
        {"same version, automatic", "2.10", {"2.10", false, false}, false, "", {0, 1}},
        {"same version of a beta", "2.10", {"2.10", true, false}, false, newer, {0, 2, 1}},
        {"older remote, manual",
         "  2.9  \r\n",
         {"2.10", false, true},
         true,
         "Your version 2.10 64bit is newer than the current version 2.9!",
         {0, 2, 1}},
        {"older remote, beta",
         "2.9",
         {"2.10", true, false},
         true,
         "Your version 2.10 Beta is newer than the current version 2.9!",
         {0, 2, 1}},
        {"older remote, automatic", "2.9", {"2.10", false, false}, false, "", {0, 1}},
        {"same number, other text",
         "2.010",
         {"2.10", false, false},
         true,
         "Your version 2.10 is newer than the current version 2.010!",
         {0, 2, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so messages of the previous row must go before the count is
        // checked.
        shown.clear();
        serve(c.remote);
        UpdateCheck::setLocalVersion(c.local);
        EXPECT_EQ(check(c.manual), c.states);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].text.startsWith(c.message)) << shown[0].text.toStdString();
        // The mask keeps bits 4 to 7, where the icon is held; the other flags are not checked
        // here.
        EXPECT_EQ(shown[0].flags & 0xF0, warning);
    }
    EXPECT_EQ(lastCheck(), today());
}

TEST_F(UpdateCheckTest, RemoteVersionIsCutToASaneLength)
{
    serve("3." + QByteArray(500, '7'));
    check(true);
    ASSERT_EQ(shown.size(), 1);
    // The limit covers the whole version, including the two characters of "3.", which leaves
    // maxVersionLength - 2 sevens out of the 500 served. The two expectations below pin the length
    // from both sides: this many are shown, and not one more.
    const QString remote = QStringLiteral("3.") + QString(UpdateCheck::maxVersionLength - 2, QLatin1Char('7'));
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("version is ") + remote + QStringLiteral(".\n")));
    EXPECT_FALSE(shown[0].text.contains(remote + QLatin1Char('7')));
}

// A reply with status 200 still counts as a failure when nothing is left of the version after
// trimming. A redirect is reported as an error instead of being followed.
TEST_F(UpdateCheckTest, FailuresAreReportedWithTheRequestsTextAndKeepTheLastCheckDate)
{
    const struct
    {
        const char *name;
        FakeHttpServer::Reply reply;
        QString resultText;
    } cases[] = {
        {"empty version file", FakeHttpServer::reply(200, "OK", "  \r\n"), QString()},
        {"missing file", FakeHttpServer::reply(404, "Not Found"), "Server response: Not Found (code 404)\n\n"},
        {"redirect", FakeHttpServer::reply(302, "Found", {}, {"Location: /elsewhere"}), "Invalid redirect"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        // Lives for one row only, which is enough because check() returns after the check has
        // ended.
        FakeHttpServer failing([&](const FakeHttpServer::Request &) { return c.reply; });
        UpdateCheck::setAddresses(localUrl(failing.port(), QStringLiteral("/v")), downloadPage);
        EXPECT_EQ(check(true), (QList<int>{0, 1}));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].text, QStringLiteral("Update request could not be performed.\n\nMaybe the server is not "
                                                "available or you currently have no Internet access.\n\n")
                                     + c.resultText);
        EXPECT_EQ(shown[0].flags, MessageCodes::Ok);
        EXPECT_EQ(shown[0].image, 30);
    }
    // The settings started at 0, and none of the failed checks may have written a date.
    EXPECT_EQ(lastCheck(), 0.0);
}

TEST_F(UpdateCheckTest, FailedAutomaticCheckIsReportedOnceADay)
{
    // The server is created only to obtain a port on which nothing listens once it is destroyed,
    // so the connection attempt fails.
    std::unique_ptr<FakeHttpServer> gone =
        std::make_unique<FakeHttpServer>([](const FakeHttpServer::Request &) { return FakeHttpServer::Reply{}; });
    UpdateCheck::setAddresses(localUrl(gone->port(), QStringLiteral("/v")), downloadPage);
    gone.reset(); // unreachable from here on

    check(false);
    ASSERT_EQ(shown.size(), 1);
    // Just the start of the error line is checked, as the text after it comes from the failed
    // connection.
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("\n\nError: "))) << shown[0].text.toStdString();
    check(false);
    EXPECT_EQ(shown.size(), 1); // not again today
    check(true);
    EXPECT_EQ(shown.size(), 2); // asked for: always answered
    EXPECT_EQ(lastCheck(), 0.0);
}

TEST_F(UpdateCheckTest, CheckStartedWhileAMessageIsOpenEndsSilently)
{
    serve("2.10");
    QList<int> secondStates;
    // Called from inside showMessage, so the first check is still busy when the second one starts.
    // The size test limits this to the first message; otherwise a message from the second check
    // would start yet another. Waiting here makes the second check end before the first is
    // answered.
    onMessage = [&] {
        if (shown.size() == 1) {
            UpdateCheck::start(ui, true, [&](const QString &, int state) { secondStates << state; });
            EXPECT_TRUE(waitFor([&] { return secondStates.contains(1); }));
        }
        return int(MessageCodes::ResultNo);
    };
    check(true);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(secondStates, (QList<int>{0, 1}));
    EXPECT_EQ(server->requests().size(), 1); // the second check fetched nothing
}

TEST_F(UpdateCheckTest, RequestCarriesTheProgramsUserAgent)
{
    serve("2.9");
    // Local and served versions are the same and the check is automatic, so no message is expected
    // and only the request matters.
    UpdateCheck::setLocalVersion({QStringLiteral("2.9"), false, false});
    check(false);
    ASSERT_EQ(server->requests().size(), 1);
    EXPECT_TRUE(server->requests().first().header("User-Agent").startsWith("Mozilla/3.0 (Velmorant "));
    EXPECT_TRUE(shown.isEmpty());
}
