#pragma once

#include "Accounts/SynaBaseServer.h"
#include "Platform/Network/ProtocolClient.h"

#include <QByteArray>
#include <QString>

// An account speaking just enough IMAP for the socket layer's tests: greeting,
// LOGIN with escaped quoted strings, SELECT for the message count, LOGOUT. It
// lists no messages, so a check never fetches any.
class MiniImapAccount : public SynaBaseServer
{
public:
    MiniImapAccount(ServerEventHandler serverHandler, MailEventHandler mailHandler);
    ~MiniImapAccount() override;

    // The account's setting: implicit TLS, or plain.
    bool implicitTls = false;

    QString escapeString(const QString &text) const override;
    ProtocolClient *getClient() const override { return &m_client; }
    using SynaBaseServer::applyMailProxy;
    using SynaBaseServer::isInCheck;

    bool isStartTls() const override { return false; }
    bool isImplicitTls() const override { return implicitTls; }
    bool isTls12() const override { return false; }
    bool isTls13() const override { return false; }
    bool acceptsAnyCertificate() const override { return false; }
    void setSecurity(bool implicit, bool startTls, bool tls12, bool tls13, bool acceptAny) override;

    bool connect() override;
    void disconnect() override;
    bool isLoggedIn() const override { return m_loggedIn; }
    QString getErrorText(const std::exception &exception) override;
    int getServerMailCount() override { return m_count; }
    bool openInbox() override;
    qint64 getServerMailboxSize() override { return 0; }
    bool deleteMail(Mail *) override { return false; }
    bool expunge() override { return false; }
    qint64 getMailSize(int) override { return -1; }
    bool fetchMailState(Mail *) override { return false; }
    bool getReadFlags(QStringList &) override { return false; }
    bool retrieveMail(Mail *) override { return false; }
    bool storeReadFlag(Mail *, bool) override { return false; }
    bool fetchMailTop(Mail *) override { return false; }
    bool getUidList(QStringList &list) override
    {
        list.clear();
        return true;
    }

private:
    // Sends a tagged command and reads up to its tagged reply; true for OK.
    bool command(const QByteArray &text);

    mutable ProtocolClient m_client;
    int m_tag = 0;
    bool m_loggedIn = false;
    int m_count = -1;
    QString m_lastReply;
};
