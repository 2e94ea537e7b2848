/*
 * Checks how an HTTP request turns an answer into a body, a result code and a result text, and
 * which routes and redirects it accepts. Most tests start a scripted local server, send one GET
 * through a RequestProbe and compare the probe's three results, often together with the requests
 * the server recorded. A 200 gives the body and an empty text; a refused status or redirect keeps
 * the server's code, and a request without a usable answer ends with noAnswer. The proxy tests
 * share a fixture that redirects the proxy environment variables, and the last group calls the
 * text functions directly or checks how failure texts are put together.
 */
#include "WebTestSupport.h"

#include "Services/HttpRequestThread.h"
#include "Platform/Http/HttpSend.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "support/FakeHttpServer.h"
#include "support/FakeServer.h"
#include "support/TestPeers.h"

#include <QByteArray>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>

using Reply = FakeHttpServer::Reply;

namespace {

QString peerUrl(const QString &path) { return localUrl(TestPeers::port("HTTP_PORT"), path); }

// Sets an environment variable for the duration of a test.
class ScopedEnvironment
{
public:
    // The old value is copied before setenv, since the pointer from getenv may no longer hold it
    // after the change.
    ScopedEnvironment(const char *name, const QByteArray &value) : m_name(name)
    {
        const char *old = std::getenv(name);
        // Unset and empty are different states: a variable that was missing has to be removed
        // again, not left behind as an empty one.
        m_hadValue = old != nullptr;
        m_old = old ? QByteArray(old) : QByteArray();
        setenv(name, value.constData(), 1);
    }
    ~ScopedEnvironment()
    {
        if (m_hadValue)
            setenv(m_name, m_old.constData(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Holds just the pointer, so the name has to outlive the object; string literals do.
    const char *m_name;
    bool m_hadValue = false;
    QByteArray m_old;
};

} // namespace

// --- against the HTTP peer ---

TEST(HttpRequestPeer, AnswerOf200GivesTheBodyWithCrLfLinesAndNoResultText)
{
    RequestProbe probe;
    EXPECT_EQ(probe.get(peerUrl(QStringLiteral("/velmorant2_version.txt"))), QStringLiteral("2.10\r\n"));
    EXPECT_EQ(probe.getResultCode(), 200);
    EXPECT_EQ(probe.getResultText(), QString());
}

TEST(HttpRequestPeer, RedirectOnTheAllowListIsFollowedLetterCaseIgnored)
{
    // http.server sends a folder's address without its slash to the folder: "Location: /mail/".
    RequestProbe probe;
    // The list holds /MAIL/ while the server answers with /mail/, so the redirect passes only if
    // the comparison ignores letter case.
    probe.addAllowedRedirect(peerUrl(QStringLiteral("/MAIL/")));
    const QString body = probe.get(peerUrl(QStringLiteral("/mail")));
    EXPECT_EQ(probe.getResultCode(), 200);
    EXPECT_EQ(probe.getResultText(), QString());
    // A file name from the folder's listing shows that the body comes from the second request and
    // not from the redirect answer.
    EXPECT_TRUE(body.contains(QStringLiteral("config-v1.1.xml"))) << body.toStdString();
}

TEST(HttpRequestPeer, RedirectOffTheAllowListEndsAsInvalidRedirect)
{
    RequestProbe probe;
    probe.addAllowedRedirect(peerUrl(QStringLiteral("/mail/")));
    EXPECT_EQ(probe.get(peerUrl(QStringLiteral("/broken"))), QString());
    // The refused redirect keeps the server's own 301 as the code; only the text says why it ended
    // there.
    EXPECT_EQ(probe.getResultCode(), 301);
    EXPECT_EQ(probe.getResultText(), QStringLiteral("Invalid redirect"));
}

TEST(HttpRequestPeer, MissingFileGivesTheServerResponseText)
{
    RequestProbe probe;
    EXPECT_EQ(probe.get(peerUrl(QStringLiteral("/no-such-file"))), QString());
    EXPECT_EQ(probe.getResultCode(), 404);
    // The words in the middle are the reason phrase of the server's status line, not a text of the
    // program.
    EXPECT_EQ(probe.getResultText(), QStringLiteral("Server response: File not found (code 404)\n\n"));
}

// --- against scripted servers ---

TEST(HttpRequest, SendsTheProgramsUserAgentOverHttp11)
{
    FakeHttpServer server([](const FakeHttpServer::Request &) { return FakeHttpServer::reply(200, "OK", "x"); });
    RequestProbe probe;
    probe.get(localUrl(server.port(), QStringLiteral("/v")));
    ASSERT_EQ(server.requests().size(), 1);
    const FakeHttpServer::Request request = server.requests().first();
    EXPECT_EQ(request.method, "GET");
    // Sent directly, the request line holds just the path. Through a proxy it holds the whole
    // address, as the proxy test below expects.
    EXPECT_EQ(request.target, "/v");
    EXPECT_EQ(request.header("User-Agent"), "Mozilla/3.0 (Velmorant 2.0)");
}

TEST(HttpRequest, NineAllowedRedirectsAreFollowedTheTenthIsTooMany)
{
    // With 9 redirects the tenth request gets the body. With 10 the tenth answer is one more
    // redirect, which is no longer followed.
    for (const int redirects : {9, 10}) {
        SCOPED_TRACE(redirects);
        std::atomic<int> answered{0};
        FakeHttpServer server([&](const FakeHttpServer::Request &) {
            // The count is compared before it is raised: for 9, the requests numbered 0 to 8 are
            // redirected and number 9 gets "done".
            if (answered++ < redirects)
                return FakeHttpServer::reply(302, "Found", {}, {"Location: /loop"});
            return FakeHttpServer::reply(200, "OK", "done");
        });
        RequestProbe probe;
        // One entry covers the whole loop, because every redirect leads to the same address. The
        // start address needs no entry.
        probe.addAllowedRedirect(localUrl(server.port(), QStringLiteral("/loop")));
        const QString body = probe.get(localUrl(server.port(), QStringLiteral("/start")));
        if (redirects == 9) {
            EXPECT_EQ(body, QStringLiteral("done\r\n"));
            EXPECT_EQ(probe.getResultCode(), 200);
            EXPECT_EQ(probe.getResultText(), QString());
        } else {
            EXPECT_EQ(body, QString());
            EXPECT_EQ(probe.getResultCode(), 302);
            EXPECT_EQ(probe.getResultText(), QStringLiteral("Too many redirects"));
        }
        // Both rounds make ten requests: 1 + 9 followed redirects. In the second round the limit
        // stops the request before an eleventh is sent.
        EXPECT_EQ(server.requests().size(), 10);
    }
}

TEST(HttpRequest, AnswersThatAreNotFollowed)
{
    // Each row is one answer with the code and text expected for it. A 301 or 302 that cannot be
    // followed gives "Invalid redirect", while 303, 307 and 500 are reported as plain server
    // responses.
    struct Case
    {
        const char *name;
        Reply reply;
        int code;
        QString text;
    } cases[] = {
        {"302 without Location", FakeHttpServer::reply(302, "Found"), 302, QStringLiteral("Invalid redirect")},
        {"301 to another host", FakeHttpServer::reply(301, "Moved", {}, {"Location: http://elsewhere.test/x"}), 301,
         QStringLiteral("Invalid redirect")},
        {"303", FakeHttpServer::reply(303, "See Other", {}, {"Location: /ok"}), 303,
         QStringLiteral("Server response: See Other (code 303)\n\n")},
        {"307", FakeHttpServer::reply(307, "Temporary Redirect", {}, {"Location: /ok"}), 307,
         QStringLiteral("Server response: Temporary Redirect (code 307)\n\n")},
        {"500 with a body", FakeHttpServer::reply(500, "Internal Server Error", "oops"), 500,
         QStringLiteral("Server response: Internal Server Error (code 500)\n\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server([&](const FakeHttpServer::Request &) { return c.reply; });
        RequestProbe probe;
        // /ok is on the list, so the 303 and 307 rows end because of their status and not because
        // their target is forbidden.
        probe.addAllowedRedirect(localUrl(server.port(), QStringLiteral("/ok")));
        EXPECT_EQ(probe.get(localUrl(server.port(), QStringLiteral("/a"))), QString());
        EXPECT_EQ(probe.getResultCode(), c.code);
        EXPECT_EQ(probe.getResultText(), c.text);
        // A single recorded request shows that nothing was followed, whatever the texts say.
        EXPECT_EQ(server.requests().size(), 1);
    }
}

TEST(HttpRequest, StalledServerEndsTheRequest)
{
    // Has to exist before the request is sent, so that the stall ends after the short limits and
    // not the usual ones.
    ShortHttpLimits limits;
    FakeHttpServer server([](const FakeHttpServer::Request &) { return Reply{{}, FakeHttpServer::Action::Stall}; });
    RequestProbe probe;
    EXPECT_EQ(probe.get(localUrl(server.port(), QStringLiteral("/"))), QString());
    EXPECT_EQ(probe.getResultCode(), HttpRequestThread::noAnswer);
    EXPECT_TRUE(probe.getResultText().startsWith(QStringLiteral("Error: "))) << probe.getResultText().toStdString();
    // "Error: " is 7 characters long, so anything above that means a reason follows it.
    EXPECT_GT(probe.getResultText().size(), 7);
}

TEST(HttpRequest, StalledBodyEndsTheRequest)
{
    ShortHttpLimits limits;
    FakeHttpServer server([](const FakeHttpServer::Request &) {
        // 4 of the 100 announced bytes arrive before the silence. The status line said 200, but
        // the incomplete body is dropped and the code becomes noAnswer.
        return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart", FakeHttpServer::Action::Stall};
    });
    RequestProbe probe;
    EXPECT_EQ(probe.get(localUrl(server.port(), QStringLiteral("/"))), QString());
    EXPECT_EQ(probe.getResultCode(), HttpRequestThread::noAnswer);
}

TEST(HttpRequest, HugeBodyIsCutAtTheLimit)
{
    // The server announces 1000000000 bytes and keeps sending; the request has to stop at 100000
    // and still count as a success with code 200.
    constexpr qsizetype cap = 100000;
    ShortHttpLimits limits(cap);
    FakeHttpServer server([](const FakeHttpServer::Request &) {
        return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n", FakeHttpServer::Action::Endless};
    });
    RequestProbe probe;
    const QString body = probe.get(localUrl(server.port(), QStringLiteral("/")));
    EXPECT_EQ(probe.getResultCode(), 200);
    EXPECT_EQ(body.size(), cap + 2); // one line and its CR LF

    // The same download one layer below: here the cut is reported by a flag, and the document has
    // exactly the cap's size because no line end is added.
    HttpSend client;
    ASSERT_TRUE(client.httpMethod(QStringLiteral("GET"), localUrl(server.port(), QStringLiteral("/"))));
    EXPECT_TRUE(client.documentCut());
    EXPECT_EQ(client.document().size(), cap);
}

TEST(HttpRequest, UnreachableServerGivesNoAnswerAndTheReason)
{
    // A real server is started first so that its port number is a free one; once it is deleted a
    // connection to that port finds no listener.
    FakeHttpServer *gone = new FakeHttpServer([](const FakeHttpServer::Request &) { return Reply{}; });
    const quint16 port = gone->port();
    delete gone; // nobody listens there now
    RequestProbe probe;
    EXPECT_EQ(probe.get(localUrl(port, QStringLiteral("/"))), QString());
    EXPECT_EQ(probe.getResultCode(), HttpRequestThread::noAnswer);
    EXPECT_TRUE(probe.getResultText().startsWith(QStringLiteral("Error: ")));
    EXPECT_GT(probe.getResultText().size(), 7);
}

TEST(HttpRequest, OnlyHttpAndHttpsAreFetched)
{
    RequestProbe probe;
    // This file exists on a usual Linux system, so noAnswer comes from the scheme and not from a
    // missing file.
    probe.get(QStringLiteral("file:///etc/passwd"));
    EXPECT_EQ(probe.getResultCode(), HttpRequestThread::noAnswer);
}

// --- TLS ---

TEST(HttpRequestTls, CertificateOfTheTrustedAuthorityForTheHostIsAccepted)
{
    // Makes the shared test authority a trusted one and has to stay alive while the request runs.
    TrustedTestAuthority trust;
    FakeServer server;
    // The server goes silent after the answer and leaves closing to the client. Content-Length 3
    // matches "2.9", so the client knows that it has everything.
    server.startTls(TestCertificates::serverFor(TestCertificates::sharedAuthority()))
        .send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\n2.9")
        .stall();
    server.start();
    RequestProbe probe;
    EXPECT_EQ(probe.get(QStringLiteral("https://localhost:%1/v").arg(server.port())), QStringLiteral("2.9\r\n"));
    EXPECT_EQ(probe.getResultCode(), 200);
}

TEST(HttpRequestTls, UntrustedOrWrongHostCertificatesAreRefused)
{
    TrustedTestAuthority trust;
    // A second authority, separate from the shared one that trust covers, so certificates it
    // issues have no trusted root.
    const TestCertificates::Identity stranger = TestCertificates::authority();
    // The first two rows fail on the issuer. The third is issued by the trusted authority and
    // fails only because it names another host than localhost.
    struct Case
    {
        const char *name;
        TestCertificates::Identity identity;
    } cases[] = {
        {"issued by an unknown authority", TestCertificates::serverFor(stranger)},
        {"self-signed", TestCertificates::make({})},
        {"for another host",
         TestCertificates::serverFor(TestCertificates::sharedAuthority(), {QStringLiteral("mail.example.test")}, {})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server;
        // The script would answer with 200 and "no". An empty body and noAnswer therefore show
        // that the request ended over the certificate.
        server.startTls(c.identity).send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nno").stall();
        server.start();
        RequestProbe probe;
        EXPECT_EQ(probe.get(QStringLiteral("https://localhost:%1/v").arg(server.port())), QString());
        EXPECT_EQ(probe.getResultCode(), HttpRequestThread::noAnswer);
        EXPECT_TRUE(probe.getResultText().startsWith(QStringLiteral("Error: ")));
    }
}

// --- proxies ---

class HttpProxyTest : public ::testing::Test
{
protected:
    SettingsCommon &common() { return *settings.getCommon(); }

    GlobalSettings settings{false};
    // Target, environment proxy and named proxy each answer with a different body, so the body
    // tells which way a request went.
    FakeHttpServer target{[](const FakeHttpServer::Request &) { return FakeHttpServer::reply(200, "OK", "direct"); }};
    FakeHttpServer environmentProxy{
        [](const FakeHttpServer::Request &) { return FakeHttpServer::reply(200, "OK", "environment proxy"); }};
    FakeHttpServer namedProxy{
        [](const FakeHttpServer::Request &) { return FakeHttpServer::reply(200, "OK", "named proxy"); }};
    // Built from the port of environmentProxy, so it has to be declared after that server and
    // before the variables that use it.
    const QByteArray environmentProxyUrl = "http://127.0.0.1:" + QByteArray::number(environmentProxy.port());
    ScopedEnvironment httpProxy{"http_proxy", environmentProxyUrl};
    ScopedEnvironment upperHttpProxy{"HTTP_PROXY", environmentProxyUrl};
    ScopedEnvironment allProxy{"ALL_PROXY", environmentProxyUrl};
    // The target is at 127.0.0.1. An exception inherited from the machine could send requests
    // direct and let the test pass although the environment's proxy was being used, so both
    // spellings are emptied.
    ScopedEnvironment noProxy{"no_proxy", ""};
    ScopedEnvironment upperNoProxy{"NO_PROXY", ""};
};

TEST_F(HttpProxyTest, NoProxyInTheSettingsGoesDirectWhateverTheEnvironmentSays)
{
    // Type 0 means no proxy in the settings. The environment still names one, which must receive
    // nothing.
    common().setProxyType(0);
    RequestProbe probe;
    EXPECT_EQ(probe.get(localUrl(target.port(), QStringLiteral("/x"))), QStringLiteral("direct\r\n"));
    EXPECT_EQ(target.requests().size(), 1);
    EXPECT_TRUE(environmentProxy.requests().isEmpty());
}

TEST_F(HttpProxyTest, ProxyTheSettingsNameCarriesTheRequestWithItsCredentials)
{
    // It covers the target's address, so if it counted the request would bypass the named proxy.
    // At the end of the test the fixture's empty value is back.
    ScopedEnvironment exceptions{"no_proxy", "127.0.0.1,localhost"}; // the environment's exceptions do not apply either
    common().setProxyType(2);
    common().setProxyName(QStringLiteral("127.0.0.1"));
    common().setProxyPort(namedProxy.port());
    common().setProxyUsername(QStringLiteral("proxyuser"));
    // The umlaut checks that the credentials are encoded as UTF-8. The colon may stand in a
    // password, because only the first one in "user:password" separates the two.
    common().setProxyPassword(QStringLiteral("pröxy:pw"));
    RequestProbe probe;
    const QString url = localUrl(target.port(), QStringLiteral("/x"));
    EXPECT_EQ(probe.get(url), QStringLiteral("named proxy\r\n"));
    ASSERT_EQ(namedProxy.requests().size(), 1);
    const FakeHttpServer::Request request = namedProxy.requests().first();
    // A proxy gets the complete address in the request line, since it has to find the target from
    // it.
    EXPECT_EQ(request.target, url.toUtf8());
    EXPECT_EQ(request.header("Proxy-Authorization"), "Basic " + QByteArray("proxyuser:pröxy:pw").toBase64());
    EXPECT_TRUE(target.requests().isEmpty());
    EXPECT_TRUE(environmentProxy.requests().isEmpty());
}

TEST_F(HttpProxyTest, ProxyIsReadAnewForEveryRequest)
{
    common().setProxyType(2);
    common().setProxyName(QStringLiteral("127.0.0.1"));
    common().setProxyPort(namedProxy.port());
    RequestProbe probe;
    EXPECT_EQ(probe.get(localUrl(target.port(), QStringLiteral("/x"))), QStringLiteral("named proxy\r\n"));
    // The probe stays the same and only the setting changes, so a proxy remembered from the first
    // request would show up as a second "named proxy".
    common().setProxyType(0);
    EXPECT_EQ(probe.get(localUrl(target.port(), QStringLiteral("/x"))), QStringLiteral("direct\r\n"));
}

// --- the texts ---

TEST(HttpRequestTexts, RedirectLocation)
{
    const QString url = QStringLiteral("http://host.test:81/path/file?x=1");
    struct Case
    {
        // The first line is taken as the status line and skipped. In the others the first one
        // containing "Location: " wins, so Content-Location with /x beats the later Location with
        // /y. A slash path is joined to the address only if that has a host: "nohost" leaves
        // "/rel" as it is, and a relative path also comes back unchanged.
        QStringList headers;
        QString url;
        QString expected;
    } cases[] = {
        {{"HTTP/1.1 301 Moved", "Location: http://a.test/b"}, url, "http://a.test/b"},
        {{"HTTP/1.1 301 Moved", "Location:   http://a.test/b  "}, url, "http://a.test/b"},
        {{"HTTP/1.1 301 Moved", "Location: /other"}, url, "http://host.test:81/other"},
        {{"HTTP/1.1 302 Found", "Content-Location: /x", "Location: /y"},
         url,
         "http://host.test:81/x"},                             // first line with the word
        {{"HTTP/1.1 302 Found", "location: /lower"}, url, ""}, // exact letter case only
        {{"Location: /status-line-is-skipped"}, url, ""},
        {{"HTTP/1.1 302 Found"}, url, ""},
        {{"HTTP/1.1 302 Found", "Location: /rel"}, "nohost", "/rel"},
        {{"HTTP/1.1 302 Found", "Location: relative/path"}, url, "relative/path"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HttpRequestThread::getRedirectLocation(c.headers, c.url), c.expected)
            << c.headers.join('|').toStdString();
}

TEST(HttpRequestTexts, BodyText)
{
    // A byte order mark decides the encoding and is dropped; without one, valid UTF-8 is read as
    // such and other bytes as windows-1252. LF, CR LF and a lone CR each end a line, so
    // "a\nb\r\nc\rd\n" gives four lines. A last line without an end gets one, empty lines stay,
    // and an empty body stays empty.
    struct Case
    {
        // The UTF-16 rows pass their length of 6, because a plain literal would end at the first
        // zero byte.
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"", ""},
        {"2.10", "2.10\r\n"},
        {"a\nb\r\nc\rd\n", "a\r\nb\r\nc\r\nd\r\n"},
        {"a\n\nb", "a\r\n\r\nb\r\n"},
        {"\xEF\xBB\xBFgr\xC3\xBC\xC3\x9F", QStringLiteral("grüß\r\n")},
        {"gr\xC3\xBC\xC3\x9F", QStringLiteral("grüß\r\n")},          // valid UTF-8
        {"gr\xFC\xDF", QStringLiteral("grüß\r\n")},                  // windows-1252
        {QByteArray("\xFF\xFEh\0i\0", 6), QStringLiteral("hi\r\n")}, // UTF-16 LE
        {QByteArray("\xFE\xFF\0h\0i", 6), QStringLiteral("hi\r\n")}, // UTF-16 BE
    };
    for (const Case &c : cases)
        EXPECT_EQ(HttpRequestThread::bodyText(c.bytes), c.text) << c.bytes.toHex().toStdString();
}

TEST(HttpRequestTexts, SetExceptionKeepsTheEarlierFailureBelowTheNewText)
{
    FakeHttpServer server([](const FakeHttpServer::Request &) { return FakeHttpServer::reply(404, "Not Found"); });
    RequestProbe probe;
    probe.get(localUrl(server.port(), QStringLiteral("/")));
    // The new error replaces the 404 as the code, but its text is put in front of the earlier one,
    // so both reasons can still be read.
    probe.setException(std::runtime_error("broken"));
    EXPECT_EQ(probe.getResultCode(), HttpRequestThread::noAnswer);
    EXPECT_EQ(probe.getResultText(), QStringLiteral("Error: broken\n\nServer response: Not Found (code 404)\n\n"));

    RequestProbe fresh;
    // With an empty message and no earlier failure the text stays empty instead of becoming a bare
    // "Error: ".
    fresh.setException(std::runtime_error(""));
    EXPECT_EQ(fresh.getResultCode(), HttpRequestThread::noAnswer);
    EXPECT_EQ(fresh.getResultText(), QString());
}

TEST_F(HttpProxyTest, FailingProxyKeepsItsCredentialsOutOfTheResultText)
{
    // Has to live until its port is in the settings; the reset below then closes it, so the
    // request fails while connecting to the proxy.
    std::unique_ptr<FakeHttpServer> gone =
        std::make_unique<FakeHttpServer>([](const FakeHttpServer::Request &) { return Reply{}; });
    common().setProxyType(2);
    common().setProxyName(QStringLiteral("127.0.0.1"));
    common().setProxyPort(gone->port());
    // Distinctive words, so that finding one in the result text could not be chance.
    common().setProxyUsername(QStringLiteral("proxy-user-name"));
    common().setProxyPassword(QStringLiteral("proxy-secret-word"));
    gone.reset();
    RequestProbe probe;
    EXPECT_EQ(probe.get(localUrl(target.port(), QStringLiteral("/x"))), QString());
    EXPECT_EQ(probe.getResultCode(), HttpRequestThread::noAnswer);
    EXPECT_FALSE(probe.getResultText().contains(QStringLiteral("proxy-secret-word")));
    EXPECT_FALSE(probe.getResultText().contains(QStringLiteral("proxy-user-name")));
    // A proxy that cannot be reached must not make the request fall back to a direct connection.
    EXPECT_TRUE(target.requests().isEmpty());
}
