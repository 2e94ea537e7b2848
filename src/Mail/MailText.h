#pragma once

#include "Mail/Attachments.h"
#include "Mail/Lines.h"
#include "Platform/SimpleRWSync.h"

#include <QStringList>

// One line per spam look-up event, shown by the preview; in memory only.
class MailSpamCheckLog : public TSimpleRWSync
{
public:
    void add(const QString &line);
    void clear();
    // Empties the target, then copies all lines into it.
    void copyTo(QStringList &target) const;
    bool isEmpty() const;

private:
    QStringList m_lines;
};

// The text of a mail while it is in memory: created on first use, so that a
// cached mail swapped out at start-up holds none of it. Each part locks itself.
struct MailText
{
    ByteLines source;
    ByteLines header;
    Lines body;
    Attachments attachments;
    MailSpamCheckLog spamCheckLog;
};
