#include "Mail/SaveBatch.h"

#include "Mail/Mail.h"
#include "Mail/MailFile.h"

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

std::function<void(bool)> SaveBatch::queued(Mail *mail, const QByteArray &flags)
{
    m_entries.push_back(Entry{mail, flags});
    std::size_t index = 0;
    {
        std::lock_guard guard(m_results->mutex);
        index = m_results->outcomes.size();
        m_results->outcomes.push_back(Pending);
    }
    // The writer's thread sees only the shared results, never the mail.
    return [results = m_results, index](bool written) {
        {
            std::lock_guard guard(results->mutex);
            results->outcomes[index] = written ? Written : Failed;
        }
        results->changed.notify_all();
    };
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
    while (!m_entries.empty()) {
        Outcome outcome = Pending;
        {
            std::unique_lock guard(m_results->mutex);
            if (wait)
                m_results->changed.wait(guard, [this] { return m_results->outcomes[m_settled] != Pending; });
            outcome = m_results->outcomes[m_settled];
        }
        if (outcome == Pending)
            return; // saves of one batch finish in order: the later ones are pending too
        const Entry entry = m_entries.front();
        m_entries.pop_front();
        ++m_settled;
        if (outcome != Written)
            continue; // not stored: the mail keeps its text, the next save writes it
        Mail *mail = entry.mail;
        mail->setStored(true);
        // A mark changed after the job took its copy was not written by the
        // update (the mail was not stored yet): written now. Changes from here
        // on find the mail stored and write themselves.
        if (MailFile::flagWords(mail->isNew(), mail->isRead(), mail->isSpam()) != entry.flags)
            mail->saveFlags();
        if (entry.swapOut)
            mail->swapOut();
    }
}
