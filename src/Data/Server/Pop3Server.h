#pragma once

#include "Data/Server/Pop3Send.h"
#include "Data/Server/SynaBaseServer.h"

#include <atomic>
#include <memory>

// A POP3 mailbox: the account protocol interface answered with POP3 commands
// through one TPOP3Send. POP3 has no read flags on the server and no folders:
// read marks stay local, opening the inbox always succeeds, and deletions take
// effect when the session ends with QUIT.
class Pop3Server : public SynaBaseServer
{
public:
    Pop3Server(qint32 uniqueId, ServerEventHandler serverHandler, MailEventHandler mailHandler);
    ~Pop3Server() override;

    bool isStartTls() const override;
    bool isImplicitTls() const override;
    bool isTls12() const override;
    bool isTls13() const override;
    bool acceptsAnyCertificate() const override;
    void setSecurity(bool implicitTls, bool startTls, bool tls12, bool tls13, bool acceptAnyCertificate) override;

    bool connect() override;
    bool deleteMail(Mail *mail) override;
    void disconnect() override;
    bool expunge() override;
    QString getErrorText(const std::exception &exception) override;
    bool isLoggedIn() const override;
    int getServerMailCount() override;
    qint64 getMailSize(int number) override;
    bool fetchMailState(Mail *mail) override;
    bool getReadFlags(QStringList &list) override;
    qint64 getServerMailboxSize() override;
    bool retrieveMail(Mail *mail) override;
    bool openInbox() override;
    bool storeReadFlag(Mail *mail, bool read) override;
    bool fetchMailTop(Mail *mail) override;
    bool getUidList(QStringList &list) override;

    QString escapeString(const QString &text) const override;
    ProtocolClient *getClient() const override;

    // APOP only (true) or USER/PASS only (false).
    bool isApop() const;
    void setApop(bool apopOnly);

private:
    bool fetchText(Mail *mail, bool whole);
    void refreshTlsInfo();

    const std::unique_ptr<TPOP3Send> m_client;
    std::atomic<bool> m_loggedIn{false};
};
