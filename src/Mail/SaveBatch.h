#pragma once

#include "Mail/CacheWriter.h"
#include "Mail/MailMarks.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Mail;

// The saves of one fetch: while a batch is open on a thread, the mail cache
// queues the saves made on that thread here instead of writing at once. The
// queued saves reach their CacheWriter together (handOver), so a writer thread
// is woken once per batch of mails, not per mail. A mail counts as stored when
// its file is in place: settle() marks it so, writes marks that changed
// meanwhile, swaps out the mails asked for, and tells the CacheWriteReport open
// on the thread of every file that could not be written.
// The batch is used by its own thread only; its mails must stay alive until it
// has settled them (the fetching worker holds the garbage collector for the
// whole check). The destructor hands over, waits for and settles every save.
class SaveBatch
{
public:
    // Writes one file on the writer's thread from copies (never the mail):
    // true when the file is in place; otherwise `failure` says why, or stays
    // empty when the mail cannot have a file (nothing to report).
    using Job = std::function<bool(QString &failure)>;
    // Saves handed over by themselves once this many are queued.
    static constexpr std::size_t handOverSize = 32;

    SaveBatch();
    ~SaveBatch();
    SaveBatch(const SaveBatch &) = delete;
    SaveBatch &operator=(const SaveBatch &) = delete;

    // The batch open on the calling thread, or nullptr.
    static SaveBatch *current();

    // Queues the job that writes the mail's file holding these marks; jobs of
    // one key run in order on one writer thread.
    void queue(CacheWriter &writer, quint64 key, Mail *mail, const MailMarks &marks, Job job);
    // Hands the saves queued so far to their writers; a fetch calls it when a
    // group of mails is in.
    void handOver();
    // Swaps the mail out as soon as its file is in place (at once when it is
    // stored already or was never queued here).
    void swapOutWhenStored(Mail *mail);
    // Settles the saves that are done; with wait, first hands over and waits
    // for all of them.
    void settle(bool wait);

private:
    enum Outcome : char { Pending, Written, NoFile, Failed };
    struct Results
    {
        std::mutex mutex;
        std::condition_variable allDone;
        std::vector<Outcome> outcomes; // by order of queueing
        std::size_t pending = 0;
        QString firstFailure;
    };
    struct Entry
    {
        Mail *mail;
        MailMarks marks;
        bool swapOut = false;
    };
    struct Waiting
    {
        CacheWriter *writer;
        CacheWriter::Keyed job;
    };

    std::shared_ptr<Results> m_results;
    std::deque<Entry> m_entries;    // those not yet settled, in order of queueing
    std::size_t m_settled = 0;      // index of m_entries.front() in m_results->outcomes
    std::vector<Waiting> m_waiting; // queued, not yet handed over
    SaveBatch *const m_outer;
};
