/*
 * Keeps the log lines behind the object's own lock, which each method holds until it returns, so
 * copyTo sees no half-made change.
 */
#include "Mail/MailText.h"

#include "Platform/LockedField.h"

void MailSpamCheckLog::add(const QString &line)
{
    WriteLock guard(*this);
    m_lines.append(ownCopy(line));
}

void MailSpamCheckLog::clear()
{
    WriteLock guard(*this);
    m_lines = QStringList();
}

void MailSpamCheckLog::copyTo(QStringList &target) const
{
    ReadLock guard(*this);
    // The lock guards m_lines, not the target, which stays the caller's to protect.
    target.clear();
    for (const QString &line : m_lines)
        target.append(ownCopy(line));
}

bool MailSpamCheckLog::isEmpty() const
{
    ReadLock guard(*this);
    return m_lines.isEmpty();
}
