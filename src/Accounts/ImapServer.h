#pragma once

#include "Accounts/ClientAccount.h"
#include "Accounts/ImapCache.h"
#include "Accounts/ImapFetchStream.h"
#include "Accounts/ImapSend.h"
#include "Accounts/MailboxValidity.h"

#include <QStringList>

#include <limits>
#include <optional>

// An IMAP mailbox: the account protocol interface answered with IMAP commands
// through one TIMAPSend in UID mode. It watches one folder, learns the state of
// all its messages with one "UID FETCH 1:*" per connection and answers the check
// cycle's questions from that cache. Text is fetched with BODY.PEEK, so fetching
// never marks a message seen; read marks are stored explicitly, deletions are
// flagged and expunged.
class ImapServer : public ClientAccount<TIMAPSend>
{
public:
    ImapServer(qint32 uniqueId, ServerEventHandler serverHandler, MailEventHandler mailHandler);
    ~ImapServer() override;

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

    // The folder to watch; "INBOX" at first.
    QString getFolder() const;
    void setFolder(const QString &folder);
    // The selectable folders of the server as the first LIST of the account's
    // life gave them (a copy: the worker fills the list).
    QStringList getFolderList() const;
    // Leave out messages the server marks seen.
    bool getHideSeen() const;
    void setHideSeen(bool hide);
    // Leave out messages older than this many days, when at least 1.
    qint32 getHideAgeDays() const;
    void setHideAgeDays(qint32 days);

private:
    bool fillCache();
    // After a SELECT: the cached mails stay only while the folder and its
    // UIDVALIDITY are those they were listed under; otherwise they are
    // dropped and the mailbox is read as new.
    void keepToSelectedMailbox(const QString &folder);
    // False when a file of them could not be deleted.
    bool dropCachedMails(const QString &dataFolder);
    // Lines a reply to a single message's FETCH may hold.
    static constexpr qint64 fetchReplyLines = 1000;

    // The command's literal (the first one of the reply) as text, of which only
    // the first `keep` bytes are kept; false unless "OK".
    bool fetchLiteral(const QByteArray &uid, const char *items, QByteArray &text,
                      qint64 keep = std::numeric_limits<qint64>::max());

    // Starts fetching the new mails from this one on, in the order of the
    // check: those of the folder after it that the mail list does not hold.
    void startNewMailFetch(const Mail *mail, qint64 textOctets);

    // The worker's own: no lock.
    ImapCache m_cache;
    ImapFetchStream m_newMails{*m_client};
    // The mailbox the listed mails belong to; read from the cache folder at
    // the first SELECT.
    std::optional<MailboxValidity> m_mailbox;
    // Under the account's lock.
    QString m_folder = QStringLiteral("INBOX");
    QStringList m_folderList;
    bool m_hideSeen = false;
    qint32 m_hideAgeDays = 0;
};
