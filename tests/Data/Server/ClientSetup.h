#pragma once

#include "Accounts/SynaClient.h"
#include "support/FakeServer.h"
#include "support/TestPeers.h"

#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

// Readable texts in the failure messages.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

// Points a protocol client at a loopback server: short time-outs, the test CA
// trusted when the Dovecot peer's CA file is asked for.
inline void pointAt(TSynaClient &client, const QString &host, quint16 port,
                    const QString &user = QStringLiteral("user"), const QString &password = QStringLiteral("secret"))
{
    client.setTargetHost(host);
    client.setTargetPort(QString::number(port));
    client.setUserName(user);
    client.setPassword(password);
    client.setTimeout(5000);
    client.sock().setConnectionTimeout(5000);
}

inline TlsSettings dovecotTls(SslType type = SslType::All)
{
    TlsSettings settings;
    settings.sslType = type;
    settings.caFile = TestPeers::value("CA_FILE");
    return settings;
}

inline TlsSettings trustingAnyCertificate()
{
    TlsSettings settings;
    settings.verifyCert = false;
    return settings;
}

inline void pointAtDovecot(TSynaClient &client, const char *portVariable, const QString &user, const QString &password)
{
    pointAt(client, QStringLiteral("localhost"), TestPeers::port(portVariable), user, password);
    client.sock().setTlsSettings(dovecotTls());
}

// One way to reach the Dovecot peer.
struct ConnectionMode
{
    const char *name;
    const char *portVariable;
    bool implicitTls;
    bool startTls;
    SslType sslType;
    const char *version; // "" for a plain connection
};

// Sets a client up for the mode.
inline void useMode(TSynaClient &client, const ConnectionMode &mode)
{
    client.setTargetPort(QString::number(TestPeers::port(mode.portVariable)));
    client.sock().setTlsSettings(dovecotTls(mode.sslType));
}

// Counts the connects of a login.
struct ConnectCounter
{
    explicit ConnectCounter(TSynaClient &client)
    {
        client.setOnBeforeConnect([this] { ++connects; });
    }
    int connects = 0;
};

// --- scripted servers ---

inline void pointAtFake(TSynaClient &client, const FakeServer &server, const QString &user = QStringLiteral("user"),
                        const QString &password = QStringLiteral("secret"))
{
    pointAt(client, QStringLiteral("127.0.0.1"), server.port(), user, password);
    client.sock().setTlsSettings(trustingAnyCertificate());
}

// Waits for the script and gives what went wrong in it.
inline QStringList scriptFailures(FakeServer &server)
{
    if (!server.waitFinished(std::chrono::seconds(5)))
        return {QStringLiteral("the script did not finish")};
    return server.failures();
}

// The failure of a script whose client closed while the server still listened.
inline const QString closedEarly = QStringLiteral("connection closed while a line was expected");

// A server that sends its lines and then listens: the client must send exactly
// the expected lines and then close.
struct ScriptCase
{
    const char *name;
    QList<QByteArray> script;
    QList<QByteArray> expectedLines;
};

// Runs check on a client of the scripted server, then checks that the client
// sent the expected lines and nothing more before it closed.
template <typename Client, typename Check>
void runAgainstScript(const ScriptCase &test, Check check)
{
    FakeServer server;
    for (const QByteArray &line : test.script)
        server.sendLine(line);
    for (qsizetype i = 0; i <= test.expectedLines.size(); ++i)
        server.readLine(); // the last one fails: the client has closed
    server.start();
    {
        Client client;
        pointAtFake(client, server);
        check(client);
    }
    EXPECT_EQ(scriptFailures(server), QStringList{closedEarly});
    EXPECT_EQ(server.receivedLines(), test.expectedLines);
}
