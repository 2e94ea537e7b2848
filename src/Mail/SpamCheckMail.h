#pragma once

#include "Mail/ProcessableMail.h"

#include <QStringList>

// What the spam check knows about a mail: the spam mark, kept in the cache file,
// and the spam log, kept in memory only.
class SpamCheckMail : public ProcessableMail
{
public:
    // One line per look-up event, shown by the preview.
    using SpamCheckLog = MailSpamCheckLog;

    // Marks the subject of spam mails in lists when the user wants that.
    static const QString spamMarker;

    explicit SpamCheckMail(BasePropertyServer *server);

    bool isSpam() const;
    // The caller saves the flags and raises the change event.
    void setSpam(bool spam);
    // Kept when the text is swapped out: it cannot be read back.
    SpamCheckLog &getSpamCheckLog();

    // The subject as lists and notifications show it: with the spam marker
    // when the user wants spam marked (GlobalSettings::marksSpamSubjects).
    QString getDisplaySubject(bool markSpam) const;
    // Appends the public IPv4 relay addresses of the message's "Received: from"
    // lines in header order (the relay nearest to the mailbox first), each once.
    void getRelayAddresses(QStringList &list);

private:
    bool m_spam = false;
};
