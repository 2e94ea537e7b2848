#pragma once

#include <QString>
#include <QStringList>

// A mailbox of its own on the Dovecot test peer: a fresh user appended to the
// peer's password file (Dovecot reads it again when it changes) with an empty
// maildir, so that a test sees exactly the mail it delivers and no other test
// changes its flags.
struct PeerMailbox
{
    QString user;
    QString password;
    QString maildir;

    // A user whose name is new to this run; the password is stored in the clear,
    // so APOP works for it.
    static PeerMailbox create(const QString &password = QStringLiteral("box-secret"));

    // Writes count test messages with tests/peers/deliver-mail.py (its options
    // as given, e.g. {"--seen-every", "3"}).
    void deliver(int count, const QStringList &options = {}) const;
    // The message files in new/ and cur/.
    int fileCount() const;
};
