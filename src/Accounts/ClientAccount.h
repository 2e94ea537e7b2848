#pragma once

#include "Accounts/SynaBaseServer.h"
#include "Platform/Synchelper.h"
#include "Platform/Network/ProtocolClient.h"
#include "Platform/Network/TlsSettings.h"

#include <exception>
#include <memory>

// What the POP3 and IMAP accounts share: the protocol client they own for
// their whole life, its security settings, and the end of a session.
template <typename Client>
class ClientAccount : public SynaBaseServer
{
public:
    ClientAccount(qint32 uniqueId, ServerEventHandler serverHandler, MailEventHandler mailHandler)
        : SynaBaseServer(uniqueId, std::move(serverHandler), std::move(mailHandler)),
          m_client(std::make_unique<Client>())
    {
        m_client->setAutoTls(false);
        // Every connect of a login first closes the socket; that close (two of
        // them when a rejected APOP makes the login reconnect) does not end the check.
        m_client->setOnBeforeConnect([this] { ignoreNextClose(); });
        setupSocket(m_client->sock(), false, false, false, false, false);
    }

    bool isStartTls() const override
    {
        ReadLock guard(*this);
        return m_client->autoTls();
    }
    bool isImplicitTls() const override
    {
        ReadLock guard(*this);
        return m_client->fullSsl();
    }
    bool isTls12() const override
    {
        ReadLock guard(*this);
        return m_client->sock().tlsSettings().sslType == SslType::TLSv1_2;
    }
    bool isTls13() const override
    {
        ReadLock guard(*this);
        return m_client->sock().tlsSettings().sslType == SslType::TLSv1_3;
    }
    bool acceptsAnyCertificate() const override
    {
        ReadLock guard(*this);
        return !m_client->sock().tlsSettings().verifyCert;
    }
    void setSecurity(bool implicitTls, bool startTls, bool tls12, bool tls13, bool acceptAnyCertificate) override
    {
        WriteLock guard(*this);
        setupSocket(m_client->sock(), implicitTls, startTls, tls12, tls13, acceptAnyCertificate);
        m_client->setFullSsl(implicitTls);
        m_client->setAutoTls(startTls);
    }

    ProtocolClient *getClient() const override { return m_client.get(); }

protected:
    // The account's TLS information as the socket now stands.
    void refreshTlsInfo() { setTlsInfo(formatTlsInfo(m_client->fullSsl() || m_client->autoTls(), &m_client->sock())); }

    // Logs out while connected, then closes the socket in every case; a failure
    // of the logout is absorbed.
    void closeSession()
    {
        if (isConnected()) {
            try {
                m_client->logout();
            } catch (const std::exception &) {
            }
        }
        if (m_client->sock().isConnected())
            m_client->sock().close();
    }

    const std::unique_ptr<Client> m_client;
};
