#pragma once

#include <QString>

#include <optional>

// Which mailbox an IMAP account's cached mails came from: the folder and its
// UIDVALIDITY. A unique id names the same message only as long as both stay
// the same; the pair is kept in the account's cache folder beside the mail
// files, in a dot file that no mail's file name can take and that the
// start-up load passes over.
struct MailboxValidity
{
    QString folder;
    quint32 uidValidity = 0;

    // Whether mails listed under `other` are this mailbox's (INBOX is the one
    // folder name without letter case).
    bool sameMailbox(const MailboxValidity &other) const;

    // The pair kept in the account's folder; nullopt when none was kept (a
    // cache of an earlier version, a new account) or the file is unreadable.
    static std::optional<MailboxValidity> read(const QString &accountFolder);
    // Replaces the kept pair at once (a crash leaves the old one or the new
    // one); creates the folder when missing. False when it cannot be written.
    bool write(const QString &accountFolder) const;
};
