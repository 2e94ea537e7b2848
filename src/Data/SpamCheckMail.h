#pragma once

#include "Data/ProcessableMail.h"

#include <QStringList>

// What the spam check knows about a mail: the spam mark, kept in the cache file,
// and the spam log, kept in memory only.
class SpamCheckMail : public ProcessableMail
{
public:
    // One line per look-up event, shown by the preview.
    class SpamCheckLog : public TSimpleRWSync
    {
    public:
        void add(const QString &line);
        void clear();
        // Empties the target, then copies all lines into it.
        void copyTo(QStringList &target) const;

    private:
        QStringList m_lines;
    };

    // Marks the subject of spam mails in lists when the user wants that.
    static const QString spamMarker;

    explicit SpamCheckMail(BasePropertyServer *server);

    bool isSpam() const;
    // The caller saves the flags and raises the change event.
    void setSpam(bool spam);
    SpamCheckLog &getSpamCheckLog() { return m_spamCheckLog; }

    // The subject as lists and notifications show it.
    QString getDisplaySubject() const;
    // Appends the public IPv4 relay addresses of the message's "Received: from"
    // lines in header order (the relay nearest to the mailbox first), each once.
    void getRelayAddresses(QStringList &list);

private:
    bool m_spam = false;
    SpamCheckLog m_spamCheckLog;
};
