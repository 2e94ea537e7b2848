/*
 * Runs the login test of a mail account against Dovecot servers and scripted fake servers, and
 * checks the result, the server's answer, the error text and the log. A test describes the server
 * with dovecot() or fake(); run() starts the thread and waits until its callback has copied the
 * findings into an Outcome, which the assertions then examine. Trust in certificates comes from a
 * cacert.pem in a temporary folder that stands in for the executable's folder, so trust() or
 * trustDovecot() has to be called before run(). A recurring check is that the password cannot be
 * found in the log.
 */
#include "WebTestSupport.h"

#include "Services/TestServerThread.h"
#include "Platform/MainThreadReceiver.h"
#include "support/FakeServer.h"
#include "support/TestPeers.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

// GoogleTest uses this to print a result in a failed comparison, which therefore shows the number
// of the enumerator.
inline void PrintTo(TestServerResult result, std::ostream *out) { *out << static_cast<int>(result); }

namespace {

// Holds copies taken while the callback runs, so the assertions do not need the thread object
// afterwards. run() fills the five fields by position: a new or moved field has to be changed
// there as well.
struct Outcome
{
    TestServerResult result = TestServerResult::ConnectionFailed;
    QString serverResponse;
    QString errorText;
    QStringList log;
    bool onMainThread = false;
};

class TestLogin : public ::testing::Test
{
protected:
    // The executable folder is static state that outlives the fixture. It is replaced here because
    // this body runs before the member folder is destroyed and its directory deleted.
    ~TestLogin() override { AppPaths::setExecutableFolderForTesting(QString()); }

    // A cacert.pem beside the "executable" holding the certificate of this file.
    void trust(const QByteArray &pem)
    {
        QFile ca(folder.filePath(QStringLiteral("cacert.pem")));
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(pem);
        // Closing writes out what is still buffered, so the certificate file is complete before a
        // thread can look for it.
        ca.close();
        AppPaths::setExecutableFolderForTesting(folder.path());
    }
    void trustDovecot()
    {
        QFile file(TestPeers::value("CA_FILE"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        trust(file.readAll());
    }

    // Runs one login test to its end. An empty optional means that the callback did not come while
    // waitFor() was waiting, which is why the tests assert the optional before they look inside.
    std::optional<Outcome> run(const TestServerThread::Target &target)
    {
        std::optional<Outcome> outcome;
        TestServerThread::start(target, [&](TestServerThread &thread) {
            outcome = Outcome{thread.getResult(), thread.getServerResponse(), thread.getErrorText(), thread.getLog(),
                              QThread::currentThread() == receiver.thread()};
        });
        waitFor([&] { return outcome.has_value(); });
        return outcome;
    }

    // The port and the password are given as names of variables that TestPeers looks up, while the
    // user name is used as it is.
    static TestServerThread::Target dovecot(int type, const char *portVariable, const char *user,
                                            const char *passVariable, bool implicitTls, bool startTls)
    {
        TestServerThread::Target target;
        target.type = type;
        target.host = QStringLiteral("localhost");
        target.port = TestPeers::port(portVariable);
        target.userName = QString::fromUtf8(user);
        target.password = TestPeers::value(passVariable);
        target.implicitTls = implicitTls;
        target.startTls = startTls;
        return target;
    }

    // Reads the port from the server at once; the tests call server.start() before they come here.
    static TestServerThread::Target fake(int type, const FakeServer &server, bool implicitTls = false,
                                         bool startTls = false)
    {
        TestServerThread::Target target;
        target.type = type;
        target.host = QStringLiteral("localhost");
        target.port = server.port();
        target.userName = QStringLiteral("alice");
        target.password = QStringLiteral("secret");
        target.implicitTls = implicitTls;
        target.startTls = startTls;
        return target;
    }

    // Lives as long as the test itself, and its thread is the one run() compares with to fill
    // onMainThread.
    MainThreadReceiver receiver;
    QTemporaryDir folder;
};

// The log lines that carry a login command.
QStringList loginLines(const QStringList &log)
{
    QStringList lines;
    // Commands of the client are logged with "> " in front, so an answer that merely mentions a
    // login is passed over. USER is not matched because it carries no password: a POP3 login with
    // USER and PASS yields one line.
    for (const QString &line : log)
        if (line.startsWith(QStringLiteral("> "))
            && (line.contains(QStringLiteral("LOGIN ")) || line.contains(QStringLiteral("PASS "))
                || line.contains(QStringLiteral("APOP "))))
            lines << line;
    return lines;
}

// The password in none of the forms it could take in the log.
void expectPasswordHidden(const QStringList &log, const QString &password, const QString &onWire)
{
    const QString joined = log.join(QLatin1Char('\n'));
    EXPECT_FALSE(joined.contains(password)) << joined.toStdString();
    // Escaping can hide a leak from the search for the plain password: a"b is sent as a\"b, and
    // that text does not contain a"b. Both forms are therefore searched for.
    EXPECT_FALSE(joined.contains(onWire)) << joined.toStdString();
    // The UTF-8 bytes as the log widens them, one character per byte.
    EXPECT_FALSE(joined.contains(QString::fromLatin1(onWire.toUtf8()))) << joined.toStdString();
}

struct DovecotCase
{
    const char *name;
    int type;
    const char *portVariable;
    const char *user;
    const char *passVariable;
    bool implicitTls;
    bool startTls;
    const char *maskedLoginEnd; // how the login command ends in the log
};

} // namespace

TEST_F(TestLogin, AcceptedLoginsAgainstDovecotWithThePasswordMasked)
{
    trustDovecot();
    const DovecotCase cases[] = {
        {"IMAP over TLS", TestServerThread::Imap, "IMAPS_PORT", "alice", "ALICE_PASS", true, false,
         R"(LOGIN "alice" "************")"},
        {"IMAP with STARTTLS", TestServerThread::Imap, "IMAP_PORT", "alice", "ALICE_PASS", false, true,
         R"(LOGIN "alice" "************")"},
        // bob's stored hash makes the server refuse APOP: USER and PASS follow.
        {"POP3 over TLS", TestServerThread::Pop3, "POP3S_PORT", "bob", "BOB_PASS", true, false, "PASS **********"},
        {"POP3 with STLS", TestServerThread::Pop3, "POP3_PORT", "bob", "BOB_PASS", false, true, "PASS **********"},
        // The escaped form is what goes on the wire, and what is masked.
        {"IMAP, quote and backslash", TestServerThread::Imap, "IMAPS_PORT", "carol", "CAROL_PASS", true, false,
         R"(LOGIN "carol" "***************")"},
        {"IMAP, beyond ASCII", TestServerThread::Imap, "IMAPS_PORT", "dora", "DORA_PASS", true, false,
         R"(LOGIN "dora" "************")"},
        {"POP3, beyond ASCII", TestServerThread::Pop3, "POP3S_PORT", "dora", "DORA_PASS", true, false,
         "PASS ************"},
    };
    for (const DovecotCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TestServerThread::Target target =
            dovecot(c.type, c.portVariable, c.user, c.passVariable, c.implicitTls, c.startTls);
        const std::optional<Outcome> outcome = run(target);
        ASSERT_TRUE(outcome);
        // The callback has to arrive on the receiver's thread, not on the one that talked to the
        // server.
        EXPECT_TRUE(outcome->onMainThread);
        EXPECT_EQ(outcome->result, TestServerResult::LoginAccepted) << outcome->errorText.toStdString();
        EXPECT_EQ(outcome->errorText, QString());
        const QStringList logins = loginLines(outcome->log);
        // last() needs a list that is not empty. The failure is added by hand and the loop goes
        // on, because an ASSERT would end the test and leave the remaining rows untried.
        if (logins.isEmpty()) {
            ADD_FAILURE() << "no login in the log: " << outcome->log.join('\n').toStdString();
            continue;
        }
        // The last login line is the one that counts, since a refused APOP may stand before the
        // PASS. Trimming removes the blanks that follow the command in the log.
        EXPECT_TRUE(logins.last().trimmed().endsWith(QString::fromUtf8(c.maskedLoginEnd)))
            << logins.last().toStdString();
        // Backslashes are doubled before quotes are escaped; the other way round, the backslash
        // added for a quote would be doubled too. For example a"b\c first becomes a"b\\c and then
        // a\"b\\c. The replacement works on a copy, because target.password is still needed in its
        // plain form.
        const QString wire = c.type == TestServerThread::Imap
                                 ? QString(target.password).replace('\\', "\\\\").replace('"', "\\\"")
                                 : target.password;
        expectPasswordHidden(outcome->log, target.password, wire);
        EXPECT_TRUE(outcome->log.first().startsWith(QStringLiteral("# "))) << outcome->log.first().toStdString();
    }
}

// A refusal is a proper answer and not an error: the server's words arrive in serverResponse, and
// errorText stays empty.
TEST_F(TestLogin, WrongPasswordIsARejectedLoginWithTheServersAnswer)
{
    trustDovecot();
    for (const int type : {int(TestServerThread::Imap), int(TestServerThread::Pop3)}) {
        SCOPED_TRACE(type);
        TestServerThread::Target target = dovecot(type, type == TestServerThread::Imap ? "IMAPS_PORT" : "POP3S_PORT",
                                                  "alice", "ALICE_PASS", true, false);
        // The umlauts make the hiding check cover the widened form as well: ö is two bytes in
        // UTF-8 and would appear in the log as two characters, which a search for the plain
        // password would miss.
        target.password = QStringLiteral("wröng-pässword");
        const std::optional<Outcome> outcome = run(target);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->result, TestServerResult::LoginRejected);
        EXPECT_FALSE(outcome->serverResponse.isEmpty());
        EXPECT_EQ(outcome->errorText, QString());
        // This password has no quote or backslash to escape, so it is the same on the wire in both
        // protocols.
        expectPasswordHidden(outcome->log, target.password, target.password);
    }
}

TEST_F(TestLogin, UntrustedCertificateFailsUnlessAnyCertificateIsAccepted)
{
    // No cacert.pem: the system's trust store, which does not know the peer's authority.
    for (const bool acceptAny : {false, true}) {
        SCOPED_TRACE(acceptAny);
        // Both rounds use the same server and login and differ only in the flag set below, so the
        // different results come from that flag.
        TestServerThread::Target target =
            dovecot(TestServerThread::Imap, "IMAPS_PORT", "alice", "ALICE_PASS", true, false);
        target.acceptAnyCertificate = acceptAny;
        const std::optional<Outcome> outcome = run(target);
        ASSERT_TRUE(outcome);
        if (acceptAny) {
            EXPECT_EQ(outcome->result, TestServerResult::LoginAccepted) << outcome->errorText.toStdString();
        } else {
            EXPECT_EQ(outcome->result, TestServerResult::ConnectionFailed);
            EXPECT_TRUE(outcome->errorText.contains(QStringLiteral("(Code "))) << outcome->errorText.toStdString();
            // The certificate is judged before the login: a connection that fails this check must
            // not have sent the password, not even in masked form in the log.
            EXPECT_TRUE(loginLines(outcome->log).isEmpty());
        }
    }
}

TEST_F(TestLogin, CertificateForAnotherHostFails)
{
    // The authority is trusted here, so the host name is what remains wrong: the client connects
    // to localhost, while the certificate is made out to mail.other.test.
    trust(TestCertificates::sharedAuthority().certificatePem);
    FakeServer server;
    server
        .startTls(
            TestCertificates::serverFor(TestCertificates::sharedAuthority(), {QStringLiteral("mail.other.test")}, {}))
        .sendLine("* OK ready")
        .stall();
    server.start();
    const std::optional<Outcome> outcome = run(fake(TestServerThread::Imap, server, true));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->result, TestServerResult::ConnectionFailed);
    // The exact code is asked for, so that a connection failing for some other reason does not
    // pass as a host name mismatch.
    EXPECT_TRUE(outcome->errorText.contains(QStringLiteral("(Code 62)"))) << outcome->errorText.toStdString();
    EXPECT_TRUE(loginLines(outcome->log).isEmpty());
}

// When STARTTLS or STLS is requested but the server does not list it, the client must give up
// instead of logging in over the unprotected connection.
TEST_F(TestLogin, StartTlsNotOfferedSendsNoLogin)
{
    for (const int type : {int(TestServerThread::Imap), int(TestServerThread::Pop3)}) {
        SCOPED_TRACE(type);
        FakeServer server;
        // Both scripts answer the client's first command with a list that lacks the TLS upgrade,
        // and then take one more line, whatever it is. The IMAP answer is tagged S1, so it relies
        // on the client using that tag for its first command.
        if (type == TestServerThread::Imap)
            server.sendLine("* OK ready")
                .readLine()
                .sendLine("* CAPABILITY IMAP4rev1")
                .sendLine("S1 OK done")
                .readLine();
        else
            server.sendLine("+OK ready").readLine().sendLine("+OK").sendLine("USER").sendLine(".").readLine();
        server.start();
        const std::optional<Outcome> outcome = run(fake(type, server, false, true));
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->result, TestServerResult::ConnectionFailed);
        EXPECT_FALSE(outcome->errorText.isEmpty());
        EXPECT_TRUE(loginLines(outcome->log).isEmpty()) << outcome->log.join('\n').toStdString();
        // The log shows what the client chose to write down, so the lines that reached the server
        // are searched as well.
        for (const QByteArray &line : server.receivedLines())
            EXPECT_FALSE(line.contains("secret")) << line.toStdString();
    }
}

// An accepted login is not enough for a good result: the connection ends after QUIT without the
// server's reply, and the outcome is a failure.
TEST_F(TestLogin, ConnectionBrokenDuringTheLogoutIsAFailure)
{
    FakeServer server;
    // The greeting carries no timestamp, which APOP needs, and CAPA is refused, so the script
    // expects a plain login with USER and PASS.
    server.sendLine("+OK ready")
        .expectLine("CAPA")
        .sendLine("-ERR no")
        .expectLine("USER alice")
        .sendLine("+OK")
        .expectLine("PASS secret")
        .sendLine("+OK logged in")
        .expectLine("QUIT")
        .closeConnection();
    server.start();
    const std::optional<Outcome> outcome = run(fake(TestServerThread::Pop3, server));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->result, TestServerResult::ConnectionFailed);
    EXPECT_FALSE(outcome->errorText.isEmpty());
    // The script has to be over before its failures are read; otherwise a step still under way
    // would be missing from the list.
    EXPECT_TRUE(server.waitFinished(std::chrono::seconds(5)));
    EXPECT_EQ(server.failures(), QStringList());
    // The six characters of "secret" give six asterisks. The two blanks after them belong to the
    // logged line.
    EXPECT_EQ(loginLines(outcome->log), QStringList{QStringLiteral("> PASS ******  ")});
}

// The server sends nothing, not even a greeting, so the client has to end the wait by itself and
// explain it in the error text.
TEST_F(TestLogin, SilentServerEndsInAFailure)
{
    FakeServer server;
    server.stall();
    server.start();
    const std::optional<Outcome> outcome = run(fake(TestServerThread::Imap, server));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->result, TestServerResult::ConnectionFailed);
    EXPECT_FALSE(outcome->errorText.isEmpty());
}

TEST_F(TestLogin, EmptyPasswordSkipsTheTestWithoutTraffic)
{
    FakeServer server;
    // The script has a single step that needs nothing from the client, so finished() would turn
    // true once somebody connected.
    server.sendLine("+OK ready");
    server.start();
    TestServerThread::Target target = fake(TestServerThread::Pop3, server);
    target.password.clear();
    const std::optional<Outcome> outcome = run(target);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->result, TestServerResult::Skipped);
    EXPECT_TRUE(outcome->log.isEmpty());
    EXPECT_FALSE(server.finished()); // nobody connected
}

// The type is a plain int, so a number that is neither Imap nor Pop3 can be passed in. The empty
// log shows that the run ended before it noted anything, although a server was listening.
TEST_F(TestLogin, UnknownProtocolLeavesConnectionFailed)
{
    FakeServer server;
    server.sendLine("+OK ready");
    server.start();
    TestServerThread::Target target = fake(7, server);
    const std::optional<Outcome> outcome = run(target);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->result, TestServerResult::ConnectionFailed);
    EXPECT_TRUE(outcome->log.isEmpty());
}
