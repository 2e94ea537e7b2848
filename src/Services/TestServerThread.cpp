/*
 * Tries one login with the given account data on a worker thread. execute() picks the POP3 or IMAP
 * client, and test() configures it, logs in and turns the outcome into the result fields.
 * setupSocket() has to run before the login, since it installs the callbacks that fill m_log. The
 * completion reads the fields once the thread has ended.
 */
#include "Services/TestServerThread.h"

#include "Accounts/ImapSend.h"
#include "Accounts/Pop3Send.h"
#include "Accounts/SynaBaseServer.h"
#include "Platform/Network/BlockSocket.h"
#include "Platform/Network/SocketProxyTarget.h"
#include "Platform/Network/TlsSettings.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"

#include <exception>
#include <type_traits>

void TestServerThread::start(const Target &target, Completion completion)
{
    auto *thread = new TestServerThread(target, std::move(completion));
    // The static start() hides the one of the base class, so the call has to name Thread.
    thread->Thread::start();
}

TestServerThread::TestServerThread(const Target &target, Completion completion)
    : Thread(QStringLiteral("TestServerThread")), m_target(target), m_completion(std::move(completion)),
      m_maskingPassword(target.password)
{
    setFreeOnTerminate(true);
    setOnTerminate([this] {
        if (m_completion)
            m_completion(*this);
    });
}

void TestServerThread::execute()
{
    m_errorText.clear();
    m_serverResponse.clear();
    if (m_target.password.isEmpty()) {
        m_result = TestServerResult::Skipped;
        return;
    }
    // A type that is neither of the two leaves m_result at ConnectionFailed and both texts empty.
    if (m_target.type == Pop3) {
        TPOP3Send client;
        test(client);
    } else if (m_target.type == Imap) {
        TIMAPSend client;
        test(client);
    }
}

template <typename Client>
void TestServerThread::test(Client &client)
{
    client.setTimeout(replyTimeout);
    client.setUserName(m_target.userName);
    client.setPassword(m_target.password);
    client.setTargetHost(m_target.host);
    client.setTargetPort(QString::number(m_target.port));
    client.setFullSsl(m_target.implicitTls);
    client.setAutoTls(m_target.startTls);
    // The IMAP client sends the password escaped, so the log has to be masked with that form; the
    // plain one from the constructor would miss a password that escaping changes. POP3 keeps the
    // plain form.
    if constexpr (std::is_same_v<Client, TIMAPSend>)
        m_maskingPassword = TIMAPSend::escapeSpecialCharacters(m_target.password);
    setupSocket(client.sock());
    try {
        if (client.login()) {
            m_result = TestServerResult::LoginAccepted;
        } else {
            m_result = TestServerResult::LoginRejected;
            m_serverResponse = client.resultString();
        }
        // Still inside the try block: an exception while logging out replaces the result set above
        // with ConnectionFailed.
        client.logout();
    } catch (const std::exception &exception) {
        m_result = TestServerResult::ConnectionFailed;
        m_errorText = SynaBaseServer::formatErrorText(exception, &client.sock(), client.resultString());
    }
}

void TestServerThread::setupSocket(BlockSocket &socket)
{
    // Socket errors have to arrive as exceptions, because only the catch block in test() fills
    // m_errorText.
    socket.setRaiseExcept(true);
    socket.setConnectionTimeout(socketTimeout);
    socket.setSendTimeout(socketTimeout);
    TlsSettings tls;
    // Any TLS version; the name checked is the host connected to.
    if (m_target.implicitTls || m_target.startTls)
        tls.caFile = TlsSettings::defaultCaFile();
    tls.verifyCert = !m_target.acceptAnyCertificate;
    socket.setTlsSettings(tls);
    socket.setOnMonitor([this](bool writing, QByteArrayView data) {
        m_log.append(SynaBaseServer::formatMonitorLine(writing, data, m_maskingPassword));
    });
    socket.setOnStatus([this, &socket](SocketReason reason, const QString &value) {
        const QString line = SynaBaseServer::formatStatusLine(socket, static_cast<int>(reason), value);
        if (!line.isEmpty())
            m_log.append(line);
    });
    // Without loaded settings no mail proxy is applied.
    if (GlobalSettings::instance && GlobalSettings::instance->getCommon()) {
        SocketProxyTarget target(socket);
        GlobalSettings::instance->getCommon()->applyMailProxy(target);
    }
}
