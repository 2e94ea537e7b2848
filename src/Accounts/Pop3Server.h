#pragma once

#include "Accounts/ClientAccount.h"
#include "Accounts/Pop3Send.h"

#include <atomic>

// A POP3 mailbox: the account protocol interface answered with POP3 commands
// through one TPOP3Send. POP3 has no read flags on the server and no folders:
// read marks stay local, opening the inbox always succeeds, and deletions take
// effect when the session ends with QUIT.
class Pop3Server : public ClientAccount<TPOP3Send>
{
public:
    Pop3Server(qint32 uniqueId, ServerEventHandler serverHandler, MailEventHandler mailHandler);
    ~Pop3Server() override;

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

    // APOP only (true) or USER/PASS only (false).
    bool isApop() const;
    void setApop(bool apopOnly);

private:
    bool fetchText(Mail *mail, bool whole);

    std::atomic<bool> m_loggedIn{false};
};
