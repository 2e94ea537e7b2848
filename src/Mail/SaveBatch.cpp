#include "Mail/SaveBatch.h"

#include "Mail/CacheWriteReport.h"
#include "Mail/Mail.h"

#include <exception>

namespace {
thread_local SaveBatch *openBatch = nullptr;
}

SaveBatch::SaveBatch() : m_results(std::make_shared<Results>()), m_outer(openBatch) { openBatch = this; }

SaveBatch::~SaveBatch()
{
    openBatch = m_outer;
    settle(true);
}

SaveBatch *SaveBatch::current() { return openBatch; }

void SaveBatch::queue(CacheWriter &writer, quint64 key, Mail *mail, const MailMarks &marks, Job job)
{
    m_entries.push_back(Entry{mail, marks});
    std::size_t index = 0;
    {
        std::lock_guard guard(m_results->mutex);
        index = m_results->outcomes.size();
        m_results->outcomes.push_back(Pending);
        ++m_results->pending;
    }
    // The writer's thread sees only the copies and the shared results, never the mail.
    auto failure = std::make_shared<QString>();
    CacheWriter::Job write = [job = std::move(job), failure] {
        try {
            return job(*failure);
        } catch (const std::exception &error) {
            *failure = QString::fromLocal8Bit(error.what());
            return false;
        }
    };
    CacheWriter::Done done = [results = m_results, index, failure](bool written) {
        std::lock_guard guard(results->mutex);
        Outcome &outcome = results->outcomes[index];
        outcome = written ? Written : failure->isEmpty() ? NoFile : Failed;
        if (outcome == Failed && results->firstFailure.isEmpty())
            results->firstFailure = *failure;
        // Only the last one wakes a waiting settle.
        if (--results->pending == 0)
            results->allDone.notify_all();
    };
    m_waiting.push_back(Waiting{&writer, {key, std::move(write), std::move(done)}});
    if (m_waiting.size() >= handOverSize)
        handOver();
}

void SaveBatch::handOver()
{
    // The saves of one writer go in one submit; normally the whole batch is one.
    std::vector<CacheWriter::Keyed> run;
    for (std::size_t i = 0; i < m_waiting.size(); ++i) {
        Waiting &waiting = m_waiting[i];
        run.push_back(std::move(waiting.job));
        if (i + 1 < m_waiting.size() && m_waiting[i + 1].writer == waiting.writer)
            continue;
        waiting.writer->submit(std::move(run));
        run.clear();
    }
    m_waiting.clear();
}

void SaveBatch::swapOutWhenStored(Mail *mail)
{
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        if (entry->mail == mail) {
            entry->swapOut = true;
            return;
        }
    }
    mail->swapOut(); // nothing when the mail is not stored
}

void SaveBatch::settle(bool wait)
{
    if (wait) {
        handOver();
        std::unique_lock guard(m_results->mutex);
        m_results->allDone.wait(guard, [this] { return m_results->pending == 0; });
    }
    while (!m_entries.empty()) {
        Outcome outcome = Pending;
        QString failure;
        {
            std::lock_guard guard(m_results->mutex);
            outcome = m_results->outcomes[m_settled];
            if (outcome == Failed)
                failure = m_results->firstFailure;
        }
        if (outcome == Pending)
            return; // settled in the order of queueing: the later ones wait for this one
        const Entry entry = m_entries.front();
        m_entries.pop_front();
        ++m_settled;
        Mail *mail = entry.mail;
        if (outcome == Failed)
            CacheWriteReport::failed(mail, failure);
        if (outcome != Written)
            continue; // not stored: the mail keeps its text, a later save writes it
        mail->setStoredWith(entry.marks);
        // A mark changed after the job took its copy was not written by the
        // update (the mail was not stored yet): written now. Changes from here
        // on find the mail stored and write themselves.
        if (mail->marks() != entry.marks)
            mail->saveFlags();
        if (entry.swapOut)
            mail->swapOut();
    }
}
