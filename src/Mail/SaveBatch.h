#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Mail;

// The saves of one fetch: while a batch is open on a thread, the mail cache
// queues the saves made on that thread with its CacheWriter instead of writing
// at once. A mail counts as stored when its file is in place: settle() marks it
// so, writes marks that changed meanwhile, and swaps out the mails asked for.
// The batch is used by its own thread only; its mails must stay alive until it
// has settled them (the fetching worker holds the garbage collector for the
// whole check). The destructor waits for and settles every queued save.
class SaveBatch
{
public:
    SaveBatch();
    ~SaveBatch();
    SaveBatch(const SaveBatch &) = delete;
    SaveBatch &operator=(const SaveBatch &) = delete;

    // The batch open on the calling thread, or nullptr.
    static SaveBatch *current();

    // A job that writes the mail's file; flags are the flag words it writes.
    // Returns what the caller hands to the writer as its Done.
    std::function<void(bool)> queued(Mail *mail, const QByteArray &flags);
    // Swaps the mail out as soon as its file is in place (at once when it is
    // stored already or was never queued here).
    void swapOutWhenStored(Mail *mail);
    // Settles the saves that are done; with wait, first waits for all of them.
    void settle(bool wait);

private:
    enum Outcome : char { Pending, Written, Failed };
    struct Results
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<Outcome> outcomes; // by order of queueing
    };
    struct Entry
    {
        Mail *mail;
        QByteArray flags;
        bool swapOut = false;
    };

    std::shared_ptr<Results> m_results;
    std::deque<Entry> m_entries; // those not yet settled, in order of queueing
    std::size_t m_settled = 0;   // index of m_entries.front() in m_results->outcomes
    SaveBatch *const m_outer;
};
