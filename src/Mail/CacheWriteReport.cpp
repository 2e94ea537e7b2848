/*
 * Links a thread's open reports into a stack, so they must be destroyed in reverse order of
 * construction.
 */
#include "Mail/CacheWriteReport.h"

namespace {
thread_local CacheWriteReport *openReport = nullptr;
}

CacheWriteReport::CacheWriteReport() : m_outer(openReport) { openReport = this; }

CacheWriteReport::~CacheWriteReport() { openReport = m_outer; }

void CacheWriteReport::failed(const Mail *mail, const QString &reason)
{
    CacheWriteReport *report = openReport;
    if (!report)
        return;
    // Checked before the insert, so later failures keep the first reason.
    if (report->m_mails.empty())
        report->m_firstReason = reason;
    report->m_mails.insert(mail);
}
