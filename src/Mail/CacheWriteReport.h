#pragma once

#include <QString>

#include <unordered_set>

class Mail;

// The mail cache writes that failed on a thread while a report was open on
// it, so that a check tells the user once, not once per mail. A report is used
// by the thread that opened it only; reports nest, and the innermost one open
// on a thread records.
class CacheWriteReport
{
public:
    CacheWriteReport();
    ~CacheWriteReport();
    CacheWriteReport(const CacheWriteReport &) = delete;
    CacheWriteReport &operator=(const CacheWriteReport &) = delete;

    // The mail's file or its marks could not be written, for this reason:
    // recorded in the report open on the calling thread, if any.
    static void failed(const Mail *mail, const QString &reason);

    // How many mails failed, each counted once.
    int failedMails() const { return int(m_mails.size()); }
    // Which; valid while the mails are.
    const std::unordered_set<const Mail *> &mails() const { return m_mails; }
    // Why the first of them failed.
    const QString &firstReason() const { return m_firstReason; }

private:
    std::unordered_set<const Mail *> m_mails;
    QString m_firstReason;
    CacheWriteReport *const m_outer;
};
