/*
 * Checks the lookup of mail server settings for a domain: four addresses at the domain itself are
 * tried first, then a central database. Local servers play these hosts, and connect-to rules send
 * the lookup's real host names and ports to them, so the addresses it builds are the ones under
 * test. A test sets the rules and the database address, calls lookup(), which waits for the
 * completion callback, and compares the Outcome with the requests each server recorded. The rules
 * and the database address are static, so the fixture's destructor resets them.
 */
#include "WebTestSupport.h"

#include "Services/ISPDBRequesterThread.h"
#include "Services/IspdbResult.h"
#include "Platform/MainThreadReceiver.h"
#include "support/FakeHttpServer.h"
#include "support/FakeServer.h"
#include "support/TestPeers.h"
#include "support/WaitFor.h"

#include <QThread>

#include <memory>
#include <optional>

namespace {

using Request = FakeHttpServer::Request;

// A small document that the lookup accepts as a configuration; tests use it where a location is
// meant to answer.
const QByteArray clientConfig =
    "<?xml version=\"1.0\"?><clientConfig version=\"1.1\"><emailProvider id=\"example.test\">"
    "<incomingServer type=\"imap\"><hostname>db.example.test</hostname><port>993</port>"
    "<socketType>SSL</socketType><username>%EMAILADDRESS%</username></incomingServer>"
    "</emailProvider></clientConfig>";

// The server picks a free port and is destroyed on return, after the port was read, so connections
// to that port are refused quickly instead of timing out.
quint16 closedPort()
{
    auto server = std::make_unique<FakeHttpServer>([](const Request &) { return FakeHttpServer::Reply{}; });
    return server->port(); // nobody listens there once it is gone
}

QString connectTo(const char *host, int port, quint16 localPort)
{
    return QStringLiteral("%1:%2:127.0.0.1:%3").arg(QLatin1String(host)).arg(port).arg(localPort);
}

struct Outcome
{
    // -1 is none of the results the tests expect: 0 for a configuration found, 1 for a database
    // that answered with an error, 2 for no answer at all.
    int result = -1;
    int code = 0;
    QString text;
    QString body;
    bool onMainThread = false;
};

// Runs one lookup of alice@<domain> and waits for its completion.
class LookupTest : public ::testing::Test
{
protected:
    ~LookupTest() override
    {
        HttpSend::setConnectTo({});
        ISPDBRequesterThread::setDatabaseAddress(QString());
    }

    // Gives nothing if the completion did not come before the wait ran out, so callers assert the
    // outcome before reading it.
    std::optional<Outcome> lookup(const QString &domain = QStringLiteral("example.test"),
                                  const QString &localPart = QStringLiteral("alice"))
    {
        std::optional<Outcome> outcome;
        ISPDBRequesterThread::start(domain, localPart, [&](ISPDBRequesterThread &thread) {
            // Everything is copied inside the callback, so tests do not depend on the thread
            // object afterwards. The receiver was created on the test's own thread, which is where
            // the completion is expected to run.
            outcome = Outcome{thread.getResult(), thread.getResultCode(), thread.getResultText(), thread.getBody(),
                              QThread::currentThread() == receiver.thread()};
        });
        waitFor([&] { return outcome.has_value(); });
        return outcome;
    }

    ShortHttpLimits limits;
    MainThreadReceiver receiver;
    const quint16 closed = closedPort();
};

} // namespace

TEST_F(LookupTest, AutoconfigHostOfThePeerAnswersFirst)
{
    const quint16 peer = TestPeers::port("HTTP_PORT");
    // Of all locations only port 80 of the autoconfig host leads to a live server, and the
    // database is closed too, so a body can come from nowhere but the peer.
    HttpSend::setConnectTo({connectTo("autoconfig.example.test", 443, closed),
                            connectTo("autoconfig.example.test", 80, peer), connectTo("example.test", 443, closed),
                            connectTo("example.test", 80, closed)});
    ISPDBRequesterThread::setDatabaseAddress(localUrl(closed, QStringLiteral("/v1.1/")));
    const std::optional<Outcome> outcome = lookup();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->onMainThread);
    EXPECT_EQ(outcome->result, 0);
    EXPECT_TRUE(outcome->body.contains(QStringLiteral("Test Mail (autoconfig host)")));

    // The body is parsed as well, which shows that it reaches the next step intact.
    IspdbResult parsed;
    parsed.parse(outcome->body, QStringLiteral("alice@example.test"));
    ASSERT_EQ(parsed.getCount(), 4);
    EXPECT_TRUE(parsed.getServer(0)->isImap() && parsed.getServer(0)->isSsl());
    EXPECT_EQ(parsed.getServer(0)->getUsername(), QStringLiteral("alice"));
    EXPECT_EQ(parsed.getServer(0)->getPort(), TestPeers::port("IMAPS_PORT"));
    EXPECT_FALSE(parsed.getServer(3)->isSsl() || parsed.getServer(3)->isStartTls()); // plain POP3 last
}

TEST_F(LookupTest, LocationsAreTriedInOrderUntilAConfigurationAnswers)
{
    // A 200 alone is not enough: a web page without a configuration has to send the lookup on,
    // just as the 404 of the next host does.
    FakeHttpServer autoconfigHost(
        [](const Request &) { return FakeHttpServer::reply(200, "OK", "<html>a web page, no configuration</html>"); });
    FakeHttpServer domainHost([](const Request &) { return FakeHttpServer::reply(404, "Not Found"); });
    FakeHttpServer database([](const Request &) { return FakeHttpServer::reply(200, "OK", clientConfig); });
    HttpSend::setConnectTo({connectTo("autoconfig.example.test", 443, closed),
                            connectTo("autoconfig.example.test", 80, autoconfigHost.port()),
                            connectTo("example.test", 443, closed), connectTo("example.test", 80, domainHost.port())});
    ISPDBRequesterThread::setDatabaseAddress(localUrl(database.port(), QStringLiteral("/v1.1/")));

    // The & in the local part would end the query value if sent as it is; it has to arrive as %26,
    // and the @ as %40.
    const std::optional<Outcome> outcome = lookup(QStringLiteral("example.test"), QStringLiteral("a&b"));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->result, 0);
    EXPECT_EQ(outcome->body, HttpRequestThread::bodyText(clientConfig));
    ASSERT_EQ(autoconfigHost.requests().size(), 1);
    // The address is a query value: encoded so that it stays one.
    EXPECT_EQ(autoconfigHost.requests().first().target, "/mail/config-v1.1.xml?emailaddress=a%26b%40example.test");
    ASSERT_EQ(domainHost.requests().size(), 1);
    EXPECT_EQ(domainHost.requests().first().target, "/.well-known/autoconfig/mail/config-v1.1.xml");
    ASSERT_EQ(database.requests().size(), 1);
    // The database gets the domain alone, without the local part of the address.
    EXPECT_EQ(database.requests().first().target, "/v1.1/example.test");
}

TEST_F(LookupTest, HttpsIsAskedBeforeHttpAndItsCertificateIsChecked)
{
    TrustedTestAuthority trust;
    FakeHttpServer plain([](const Request &) { return FakeHttpServer::reply(200, "OK", clientConfig); });
    // Both rounds end with result 0 and the same configuration, so only the number of plain
    // requests tells which server gave it.
    for (const bool rightHost : {true, false}) {
        SCOPED_TRACE(rightHost ? "certificate for the host" : "certificate for another host");
        FakeServer tls;
        const QString name = rightHost ? QStringLiteral("autoconfig.example.test") : QStringLiteral("other.test");
        tls.startTls(TestCertificates::serverFor(TestCertificates::sharedAuthority(), {name}, {}))
            .send("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(clientConfig.size())
                  + "\r\nConnection: close\r\n\r\n" + clientConfig)
            .stall();
        tls.start();
        HttpSend::setConnectTo({connectTo("autoconfig.example.test", 443, tls.port()),
                                connectTo("autoconfig.example.test", 80, plain.port())});
        // The plain server serves both rounds and keeps its list, so each round counts just the
        // requests added since here.
        const qsizetype plainBefore = plain.requests().size();
        const std::optional<Outcome> outcome = lookup();
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->result, 0);
        // Only a refused certificate sends the lookup on to plain http.
        EXPECT_EQ(plain.requests().size() - plainBefore, rightHost ? 0 : 1);
    }
}

TEST_F(LookupTest, DatabaseAnswerIsKeptWhateverItIs)
{
    FakeHttpServer database404([](const Request &) { return FakeHttpServer::reply(404, "Not Found", "unknown"); });
    // All four locations at the domain are closed, which leaves the database as the one whose
    // answer decides the outcome.
    HttpSend::setConnectTo({connectTo("autoconfig.example.test", 443, closed),
                            connectTo("autoconfig.example.test", 80, closed), connectTo("example.test", 443, closed),
                            connectTo("example.test", 80, closed)});

    ISPDBRequesterThread::setDatabaseAddress(localUrl(database404.port(), QStringLiteral("/v1.1/")));
    std::optional<Outcome> outcome = lookup();
    ASSERT_TRUE(outcome);
    // A database that answers with an error gives result 1 and its own code, while the unreachable
    // one below gives 2 and noAnswer.
    EXPECT_EQ(outcome->result, 1);
    EXPECT_EQ(outcome->code, 404);

    ISPDBRequesterThread::setDatabaseAddress(localUrl(closed, QStringLiteral("/v1.1/")));
    outcome = lookup();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->result, 2);
    EXPECT_EQ(outcome->code, HttpRequestThread::noAnswer);
    EXPECT_TRUE(outcome->text.startsWith(QStringLiteral("Error: ")));
}

TEST_F(LookupTest, DomainThatIsNoHostNameIsNotLookedUp)
{
    // Would answer any request with a valid configuration, so the empty list at the end shows that
    // the domains were turned down before anything was sent.
    FakeHttpServer anyone([](const Request &) { return FakeHttpServer::reply(200, "OK", clientConfig); });
    ISPDBRequesterThread::setDatabaseAddress(localUrl(anyone.port(), QStringLiteral("/v1.1/")));
    // Path, query, fragment, blank, port and empty name. The entry with the port is the telling
    // one: put into an address unchecked, it would lead straight to the server above.
    for (const QString &domain :
         {QStringLiteral("a.test/path?"), QStringLiteral("a.test#x"), QStringLiteral("a b.test"),
          QStringLiteral("127.0.0.1:%1").arg(anyone.port()), QString()}) {
        SCOPED_TRACE(domain.toStdString());
        const std::optional<Outcome> outcome = lookup(domain);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->result, 2);
        EXPECT_EQ(outcome->code, HttpRequestThread::noAnswer);
        EXPECT_TRUE(outcome->text.contains(QStringLiteral("Invalid domain name")));
    }
    EXPECT_TRUE(anyone.requests().isEmpty());
}

TEST(LookupLocations, DomainLocationsHttpsFirst)
{
    // The order is part of the result: the autoconfig host comes before the domain itself, and
    // https before http for each. Only the autoconfig addresses carry the mail address.
    EXPECT_EQ(ISPDBRequesterThread::domainLocations(QStringLiteral("example.test"), QStringLiteral("alice")),
              (QStringList{"https://autoconfig.example.test/mail/config-v1.1.xml?emailaddress=alice%40example.test",
                           "http://autoconfig.example.test/mail/config-v1.1.xml?emailaddress=alice%40example.test",
                           "https://example.test/.well-known/autoconfig/mail/config-v1.1.xml",
                           "http://example.test/.well-known/autoconfig/mail/config-v1.1.xml"}));
    EXPECT_TRUE(ISPDBRequesterThread::databaseAddress().startsWith(QStringLiteral("https://")));
    // The domain is appended directly, as in "/v1.1/example.test", so the address has to end with
    // the slash.
    EXPECT_TRUE(ISPDBRequesterThread::databaseAddress().endsWith(QStringLiteral("/v1.1/")));
}
