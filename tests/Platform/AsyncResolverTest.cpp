/*
 * Checks asynchronous DNS lookups against a DNS peer on the loopback address. lookup() returns a
 * handle, or 0 if the name is refused; when the lookup ends, a SpamLookupDone message arrives with
 * the handle in wParam and the error in the upper half of lParam. The receiver then calls
 * takeAnswer() with that handle, which hands the addresses over once. Most tests record the
 * messages in a RecordingPoster, and one receives them through a MainThreadReceiver. Servers and
 * time-out have to be set while no lookup is running, since a change is refused during one.
 */
#include "Platform/AsyncResolver.h"

#include "Platform/MainThreadReceiver.h"
#include "support/TestPeers.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <functional>
#include <map>
#include <vector>

namespace {

using Handle = AsyncResolver::Handle;

struct Posted
{
    unsigned message;
    quintptr wParam;
    qintptr lParam;
};

class RecordingPoster : public MessagePoster
{
public:
    bool postMessage(unsigned message, quintptr wParam, qintptr lParam) override
    {
        posted.push_back({message, wParam, lParam});
        return true;
    }
    // Returns the first message for the handle, or null. The pointer refers into the vector, so it
    // holds only until another message is recorded.
    const Posted *find(Handle handle) const
    {
        for (const Posted &message : posted)
            if (message.wParam == handle)
                return &message;
        return nullptr;
    }
    std::vector<Posted> posted;
};

QStringList dotted(const QList<quint32> &addresses)
{
    QStringList result;
    for (quint32 address : addresses) {
        const quint32 host = ntohl(address);
        result << QStringLiteral("%1.%2.%3.%4")
                      .arg(host >> 24)
                      .arg((host >> 16) & 0xff)
                      .arg((host >> 8) & 0xff)
                      .arg(host & 0xff);
    }
    return result;
}

struct Case
{
    const char *name;
    AsyncResolver::Error error;
    QStringList addresses;
};

// What the loopback DNS peer answers.
const std::vector<Case> cases = {
    {"2.0.0.127.bl.test", AsyncResolver::NoError, {"127.0.0.2"}},
    {"23.100.51.198.bl.test", AsyncResolver::NoError, {"127.0.0.4"}},
    {"5.2.0.192.bl.test", AsyncResolver::NoError, {"127.0.0.10", "127.0.0.2"}}, // the server's order
    {"4.3.2.1.all.test", AsyncResolver::NoError, {"127.0.0.3"}},
    {"1.0.0.127.bl.test", AsyncResolver::NotFound, {}},
    {"2.0.0.127.unknown.example", AsyncResolver::Refused, {}},
    // c-ares rejects a label over 63 bytes before asking: answered at once
    {"2.0.0.127.a-label-much-longer-than-sixty-three-bytes-is-not-a-valid-dns-name.test", AsyncResolver::Failed, {}},
};

class AsyncResolverTest : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running, so no test goes on with a resolver
    // that doesn't point at the peer.
    void SetUp() override
    {
        ASSERT_TRUE(resolver.setServers(QStringLiteral("127.0.0.1:%1").arg(TestPeers::port("DNS_PORT"))));
        ASSERT_TRUE(resolver.setTimeout(2000, 1));
    }

    // Takes the answer, so it can be called only once per handle. A missing message ends this
    // helper but not the calling test.
    void expectAnswered(const Case &c, Handle handle)
    {
        SCOPED_TRACE(c.name);
        const Posted *message = poster.find(handle);
        ASSERT_NE(message, nullptr) << "no message";
        EXPECT_EQ(message->message, WindowMessage::SpamLookupDone);
        // Comparing the whole value also demands that the lower 16 bits are zero.
        EXPECT_EQ(message->lParam, qintptr(c.error) << 16);
        EXPECT_EQ(dotted(resolver.takeAnswer(handle)), c.addresses);
        EXPECT_TRUE(resolver.takeAnswer(handle).isEmpty()) << "an answer is handed over once";
    }

    // The resolver is built on the poster, so the poster is declared first and destroyed last.
    RecordingPoster poster;
    AsyncResolver resolver{poster};
};

} // namespace

TEST_F(AsyncResolverTest, EachNameGetsItsAnswerOrError)
{
    for (const Case &c : cases) {
        const Handle handle = resolver.lookup(QString::fromLatin1(c.name));
        ASSERT_NE(handle, 0u) << c.name;
        // The result of the wait is ignored, because expectAnswered reports a message that never
        // came.
        waitFor([&] { return poster.find(handle) != nullptr; });
        expectAnswered(c, handle);
    }
    EXPECT_EQ(poster.posted.size(), cases.size());
}

// Keeps up to 12 times 7, or 84, lookups open together, so answers can arrive in another order
// than the questions. The map ties each handle to its case, and emplace fails if a handle is given
// out twice.
TEST_F(AsyncResolverTest, ManyLookupsAtOnceAreAnsweredUnderTheirOwnHandles)
{
    std::map<Handle, const Case *> started;
    for (int round = 0; round < 12; ++round)
        for (const Case &c : cases) {
            const Handle handle = resolver.lookup(QString::fromLatin1(c.name));
            ASSERT_NE(handle, 0u);
            ASSERT_TRUE(started.emplace(handle, &c).second) << "handle reused";
        }
    // Waits for at least the expected number, so a surplus message ends the wait too and is caught
    // by the exact comparison that follows.
    waitFor([&] { return poster.posted.size() >= started.size(); });

    ASSERT_EQ(poster.posted.size(), started.size());
    for (const auto &[handle, c] : started)
        expectAnswered(*c, handle);
}

TEST_F(AsyncResolverTest, AnUnansweredNameTimesOutByItself)
{
    ASSERT_TRUE(resolver.setTimeout(150, 1));
    QElapsedTimer elapsed;
    elapsed.start();
    const Handle handle = resolver.lookup(QStringLiteral("2.0.0.127.timeout.test"));
    waitFor([&] { return poster.find(handle) != nullptr; });

    expectAnswered({"2.0.0.127.timeout.test", AsyncResolver::TimedOut, {}}, handle);
    // The limit is 150 ms; the 10 ms below it allow for rounding in the timers.
    EXPECT_GE(elapsed.elapsed(), 140);
    EXPECT_LT(elapsed.elapsed(), 2000) << "c-ares's time-out, not a later answer, must end it";
}

TEST_F(AsyncResolverTest, CancelledLookupsPostNothingAndDropTheirAnswer)
{
    ASSERT_TRUE(resolver.setTimeout(150, 1));
    const Handle listed = resolver.lookup(QStringLiteral("2.0.0.127.bl.test"));
    const Handle silent = resolver.lookup(QStringLiteral("1.2.3.4.timeout.test"));
    resolver.cancel(listed);
    resolver.cancel(silent);
    // Started later on the same server with the same time-out: when these are
    // answered, the cancelled ones have ended too.
    const Handle listedLater = resolver.lookup(QStringLiteral("2.0.0.127.bl.test"));
    const Handle silentLater = resolver.lookup(QStringLiteral("1.2.3.4.timeout.test"));
    waitFor([&] { return poster.find(listedLater) != nullptr && poster.find(silentLater) != nullptr; });

    // Both messages belong to the later lookups, so the cancelled ones posted nothing.
    EXPECT_EQ(poster.posted.size(), 2u);
    EXPECT_EQ(poster.find(listed), nullptr);
    EXPECT_EQ(poster.find(silent), nullptr);
    EXPECT_TRUE(resolver.takeAnswer(listed).isEmpty());

    // Cancelled after its message, before the receiver took the answer.
    resolver.cancel(listedLater);
    EXPECT_TRUE(resolver.takeAnswer(listedLater).isEmpty());
}

TEST_F(AsyncResolverTest, TheReceiverTakesTheAnswerWhenTheMessageArrives)
{
    MainThreadReceiver receiver;
    // Declared after the receiver it posts to, so it is destroyed first.
    AsyncResolver mainResolver(receiver);
    ASSERT_TRUE(mainResolver.setServers(QStringLiteral("127.0.0.1:%1").arg(TestPeers::port("DNS_PORT"))));
    std::vector<std::pair<Handle, QStringList>> handled;
    receiver.setHandler(WindowMessage::SpamLookupDone, [&](quintptr wParam, qintptr lParam) {
        EXPECT_EQ(lParam >> 16, 0);
        handled.emplace_back(wParam, dotted(mainResolver.takeAnswer(wParam)));
    });

    const Handle handle = mainResolver.lookup(QStringLiteral("5.2.0.192.bl.test"));
    waitFor([&] { return !handled.empty(); });

    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].first, handle);
    EXPECT_EQ(handled[0].second, QStringList({"127.0.0.10", "127.0.0.2"}));
}

TEST_F(AsyncResolverTest, RefusedSettingsAndNamesChangeNothing)
{
    EXPECT_FALSE(resolver.setServers(QStringLiteral("not a server list")));
    // Read as a C string, this name would end at the null character and become 2.0.0.127.bl.test,
    // which the peer does answer. It has to be refused rather than looked up in its shortened
    // form.
    QString cutShort = QStringLiteral("2.0.0.127.bl.test");
    cutShort += QChar(0);
    cutShort += QStringLiteral(".evil.example");
    EXPECT_EQ(resolver.lookup(cutShort), 0u);
    EXPECT_EQ(resolver.lookup(QString()), 0u);

    // This lookup is still open when the next two calls are made, which is why they are refused
    // even though their values are well formed. Its name is that of cases[0], whose entry supplies
    // the expected answer.
    const Handle handle = resolver.lookup(QStringLiteral("2.0.0.127.bl.test"));
    EXPECT_FALSE(resolver.setServers(QStringLiteral("127.0.0.1:9")));
    EXPECT_FALSE(resolver.setTimeout(100, 1));
    waitFor([&] { return poster.find(handle) != nullptr; });
    // The refused changes left the working server in place.
    expectAnswered(cases[0], handle);
}

TEST_F(AsyncResolverTest, DestroyingTheResolverEndsItsLookupsSilently)
{
    RecordingPoster ownPoster;
    {
        AsyncResolver shortLived(ownPoster);
        ASSERT_TRUE(shortLived.setServers(QStringLiteral("127.0.0.1:%1").arg(TestPeers::port("DNS_PORT"))));
        EXPECT_NE(shortLived.lookup(QStringLiteral("9.9.9.9.timeout.test")), 0u);
        EXPECT_NE(shortLived.lookup(QStringLiteral("2.0.0.127.bl.test")), 0u);
    }
    // Gives anything still queued the chance to arrive before the list is checked for being empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ownPoster.posted.empty());
}
