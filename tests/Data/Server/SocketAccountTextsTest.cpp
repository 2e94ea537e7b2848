/*
 * Checks the texts and settings of the account layer without opening a connection. The first half
 * calls the static formatters of SynaBaseServer with tables of input and expected output; the
 * second half changes a MiniImapAccount and reads the effect from its client and socket. Most
 * comparisons are EXPECTs with the row's data attached, so one failing row does not hide the
 * others.
 */
#include "Data/MailModelTestSupport.h"
#include "MiniImapAccount.h"

#include "Accounts/ServerException.h"
#include "Platform/AppPaths.h"
#include "Platform/Network/BlockSocket.h"
#include "Platform/Network/SocketError.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

// --- query-log lines ---

TEST(SocketAccountTexts, StatusLinesOnlyForTheLoggedReasons)
{
    // Never connected, yet needed: for a failed certificate check the formatter appends this
    // socket's verification result, which is "Failed (Code 1)" on a fresh socket.
    BlockSocket socket;
    // An empty expected line means that the reason is not logged, as for 4, 6, 12, 14 and -1. An
    // empty value also drops the colon: reason 5 gives "# connect" instead of "# connect: ".
    const struct
    {
        int reason;
        const char *value;
        const char *line;
    } cases[] = {
        {0, "mail.example:993", "# resolving begin: mail.example:993"},
        {1, "", "# resolving end"},
        {2, "IPv4", "# socket create: IPv4"},
        {3, "", "# socket close"},
        {4, "x", ""},
        {5, "127.0.0.1:993", "# connect: 127.0.0.1:993"},
        {5, "", "# connect"},
        {6, "x", ""},
        {12, "x", ""},
        {13, "Socket error 104: Connection reset by peer", "# error: Socket error 104: Connection reset by peer"},
        {13, "Socket error 71: error:0A000086:SSL routines::certificate verify failed",
         "# error: Socket error 71: error:0A000086:SSL routines::certificate verify failed "
         "[SSL Certificate Verification Error: Failed (Code 1)]"},
        {14, "x", ""},
        {-1, "x", ""},
    };
    for (const auto &test : cases)
        EXPECT_EQ(SynaBaseServer::formatStatusLine(socket, test.reason, QString::fromLatin1(test.value)), test.line)
            << test.reason << ' ' << test.value;
    // Names exist apart from the log lines above, and a number outside the known reasons gets a
    // fallback instead of failing.
    EXPECT_EQ(SynaBaseServer::statusReasonText(10), "readCount");
    EXPECT_EQ(SynaBaseServer::statusReasonText(99), "unknown");
}

TEST(SocketAccountTexts, PasswordIsMaskedInItsWireFormInLoginLines)
{
    // The mask has one asterisk per character, not per byte: "grüße" takes seven bytes in UTF-8
    // but gives five. Its literal is split before the final e, which would otherwise be read as
    // another hex digit of \x9f. Text without a login command stays readable even if it contains
    // the password, and an empty password adds no asterisks.
    const struct
    {
        const char *name;
        bool writing;
        QByteArray data;
        QString password; // as escapeString gives it
        QString line;
    } cases[] = {
        {"ImapEscaped", true,
         R"(S1 LOGIN "carol" "we\"ird\\ pa ss")"
         "\r\n",
         QStringLiteral(R"(we\"ird\\ pa ss)"), QStringLiteral(R"(> S1 LOGIN "carol" "***************"  )")},
        {"Pop3", true, "PASS secret\r\n", QStringLiteral("secret"), QStringLiteral("> PASS ******  ")},
        {"NonAscii", true,
         "PASS gr\xc3\xbc\xc3\x9f"
         "e\r\n",
         QStringLiteral(u"grüße"), QStringLiteral("> PASS *****  ")},
        {"NoLoginCommand", true, "NOTE secret\r\n", QStringLiteral("secret"), QStringLiteral("> NOTE secret  ")},
        {"EmptyPassword", true, "PASS \r\n", QString(), QStringLiteral("> PASS   ")},
        {"Received", false, "+OK PASS secret accepted\r\n", QStringLiteral("secret"),
         QStringLiteral("< +OK PASS ****** accepted  ")},
    };
    for (const auto &test : cases)
        EXPECT_EQ(SynaBaseServer::formatMonitorLine(test.writing, test.data, test.password), test.line) << test.name;
}

TEST(SocketAccountTexts, TrafficIsCutAt512BytesWithoutUncoveringAPassword)
{
    // 600 bytes are cut to 512 and marked with dots; exactly 512 pass whole and without dots, so
    // the limit itself is still allowed.
    const QByteArray long600(600, 'x');
    EXPECT_EQ(SynaBaseServer::formatMonitorLine(false, long600, QString()),
              QStringLiteral("< ") + QString(512, QLatin1Char('x')) + QStringLiteral("..."));
    const QByteArray exactly512(512, 'y');
    EXPECT_EQ(SynaBaseServer::formatMonitorLine(false, exactly512, QString()),
              QStringLiteral("< ") + QString(512, QLatin1Char('y')));

    // A password that the cut would split.
    const QByteArray command = "PASS " + QByteArray(500, 'a') + "TAILsecret\r\n";
    const QString password = QString(QByteArray(500, 'a') + "TAILsecret");
    const QString line = SynaBaseServer::formatMonitorLine(true, command, password);
    // The search works because the only lower-case a's in the command belong to the password;
    // "PASS" is in capitals.
    EXPECT_FALSE(line.contains(QLatin1Char('a'))) << "no part of it shows";
    EXPECT_TRUE(line.endsWith("...")) << line.toStdString();
}

// --- error texts ---

TEST(SocketAccountTexts, ErrorTextAddsTheServersReplyAndTheSocketsReason)
{
    BlockSocket socket;
    // The reply follows the message after "Server response: ". An empty reply adds nothing, and an
    // empty message leaves the reply to stand alone without a leading space.
    const ServerException login(QStringLiteral("Cannot login! Wrong credentials?"));
    EXPECT_EQ(SynaBaseServer::formatErrorText(login, &socket, QStringLiteral("-ERR [AUTH] nope")),
              "Cannot login! Wrong credentials? Server response: -ERR [AUTH] nope");
    EXPECT_EQ(SynaBaseServer::formatErrorText(login, &socket, QString()), "Cannot login! Wrong credentials?");
    EXPECT_EQ(SynaBaseServer::formatErrorText(ServerException(QString()), &socket, QStringLiteral("-ERR busy")),
              "Server response: -ERR busy");
    EXPECT_EQ(SynaBaseServer::formatErrorText(login, &socket, QStringLiteral("Wrong credentials")),
              "Cannot login! Wrong credentials?")
        << "a reply the message holds is not repeated";

    // ETIMEDOUT is 110 on Linux, so the expected text is tied to that platform.
    const SocketError timedOut(ETIMEDOUT, QStringLiteral("Connection timed out"));
    EXPECT_EQ(SynaBaseServer::formatErrorText(timedOut, &socket, QString()), "Socket error 110: Connection timed out")
        << "the reason is already in the message";

    // For a failed certificate check the verification result and a hint replace the raw library
    // text, and the server's reply is left out.
    const SocketError tls(EPROTO, QStringLiteral("error:0A000086:SSL routines::certificate verify failed"));
    EXPECT_EQ(SynaBaseServer::formatErrorText(tls, &socket, QStringLiteral("ignored")),
              "SSL Certificate Verification Error: Failed (Code 1) If you trust this server, switch on 'Always accept "
              "SSL certificate' in the account's settings.");
}

// --- login data ---

class SocketAccountSettings : public ::testing::Test
{
protected:
    // Declared before the account, so the settings exist when it is built and are destroyed after
    // it.
    GlobalSettings settings{false};
    // No check runs in these tests, so empty event handlers are enough.
    MiniImapAccount account{{}, {}};
};

TEST_F(SocketAccountSettings, SessionPasswordIsUsedButNeverStored)
{
    // Starts without a stored password, so that whatever hasPassword() reports next comes from the
    // session password alone.
    account.setLogin(QStringLiteral("mail.example"), QStringLiteral("alice"), QString());
    EXPECT_FALSE(account.hasPassword());
    account.setSessionPassword(QStringLiteral("typed"));
    EXPECT_TRUE(account.hasPassword());
    // getPassword() returns the stored password, while the client holds the one used to log in.
    // Keeping them apart prevents a typed password from being saved with the settings.
    EXPECT_EQ(account.getPassword(), "");
    EXPECT_EQ(account.getClient()->password(), "typed");
    account.forgetSessionPassword();
    EXPECT_FALSE(account.hasPassword());

    // Forgetting must remove only a session password; without one, the stored password has to
    // remain.
    account.setLogin(QStringLiteral("mail.example"), QStringLiteral("alice"), QStringLiteral("stored"));
    account.forgetSessionPassword();
    EXPECT_EQ(account.getPassword(), "stored") << "a stored password stays";
    EXPECT_EQ(account.getHost(), "mail.example");
    EXPECT_EQ(account.getUserName(), "alice");

    account.setPort(995);
    EXPECT_EQ(account.getPort(), 995);
    // The client keeps its port as text and may hold a service name. That is not a number, so
    // getPort() gives 0.
    account.getClient()->setTargetPort(QStringLiteral("pop3s"));
    EXPECT_EQ(account.getPort(), 0);
}

TEST_F(SocketAccountSettings, SecuritySettingsShapeTheSocket)
{
    QTemporaryDir folder;
    // An empty file is enough, because only its path is compared and no certificate is loaded from
    // it.
    QFile ca(folder.filePath(QStringLiteral("cacert.pem")));
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    ca.close();
    AppPaths::setExecutableFolderForTesting(folder.path());
    BlockSocket &socket = account.getClient()->sock();

    // The state before any setSecurity() call: no encryption, and errors raised as exceptions.
    EXPECT_EQ(account.getTlsInfo(), "unencrypted!");
    EXPECT_TRUE(socket.raiseExcept());
    EXPECT_EQ(socket.connectionTimeout(), 60000);

    // Either of the first two arguments turns TLS on; this call uses the second, the next one the
    // first. The third and fourth choose version 1.2 or 1.3.
    account.setSecurity(false, true, true, true, false);
    EXPECT_EQ(socket.tlsSettings().sslType, SslType::TLSv1_3) << "1.3 wins when both are set";
    EXPECT_EQ(socket.tlsSettings().caFile, folder.filePath(QStringLiteral("cacert.pem")));
    EXPECT_TRUE(socket.tlsSettings().verifyCert);
    EXPECT_EQ(account.getTlsInfo(), "no connection");

    // The last argument accepts any certificate, so verification has to be off.
    account.setSecurity(true, false, true, false, true);
    EXPECT_EQ(socket.tlsSettings().sslType, SslType::TLSv1_2);
    EXPECT_FALSE(socket.tlsSettings().verifyCert);

    // With neither version chosen, the socket is not tied to a single one.
    account.setSecurity(true, false, false, false, false);
    EXPECT_EQ(socket.tlsSettings().sslType, SslType::All);

    account.setSecurity(false, false, false, false, false);
    // Switching TLS off also has to clear the path left by the earlier calls.
    EXPECT_EQ(socket.tlsSettings().caFile, "");
    EXPECT_EQ(account.getTlsInfo(), "unencrypted!");
    // The override is static, and the folder is deleted at the end of this test, so later tests
    // must not inherit it.
    AppPaths::setExecutableFolderForTesting(QString());
}

TEST_F(SocketAccountSettings, MailProxyFollowsTheCommonSettings)
{
    // Both proxies are filled in completely from the start, so each row below is decided by the
    // type and the querying flag alone.
    SettingsCommon &common = *settings.getCommon();
    common.setProxyName(QStringLiteral("proxy.example"));
    common.setProxyPort(3128);
    common.setProxyUsername(QStringLiteral("pu"));
    common.setProxyPassword(QStringLiteral("pp"));
    common.setSocksName(QStringLiteral("socks.example"));
    common.setSocksPort(1080);
    common.setSocksUsername(QStringLiteral("su"));
    common.setSocksPassword(QStringLiteral("sp"));
    // A reference, so it shows each proxy that applyMailProxy() sets later on.
    const BlockSocket &socket = account.getClient()->sock();

    // Type 2 is used only if the flag allows it for querying, while type 3 applies with the flag
    // on or off. Type 0 stays without a proxy even with the flag on.
    const struct
    {
        int type;
        bool useForQuerying;
        ProxySettings::Type expected;
        const char *host;
        quint16 port;
        const char *user;
    } cases[] = {
        {0, true, ProxySettings::Type::None, "", 0, ""},
        {2, false, ProxySettings::Type::None, "", 0, ""},
        {2, true, ProxySettings::Type::HttpConnect, "proxy.example", 3128, "pu"},
        {3, false, ProxySettings::Type::Socks5, "socks.example", 1080, "su"},
        {3, true, ProxySettings::Type::Socks5, "socks.example", 1080, "su"},
    };
    for (const auto &test : cases) {
        common.setProxyType(test.type);
        common.setProxyUseForQuerying(test.useForQuerying);
        // The options are taken from the common settings at this moment, so both setters have to
        // run first.
        account.applyMailProxy(GlobalSettings::currentCheckOptions());
        const ProxySettings proxy = socket.proxy();
        EXPECT_EQ(proxy.type, test.expected) << test.type << test.useForQuerying;
        EXPECT_EQ(proxy.host, test.host) << test.type;
        EXPECT_EQ(proxy.port, test.port) << test.type;
        // The user name shows that the login data belongs to the chosen proxy: "pu" must give way
        // to "su" when the type changes from 2 to 3.
        EXPECT_EQ(proxy.userName, test.user) << test.type;
    }
}
