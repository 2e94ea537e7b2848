/*
 * Saves the flags of a batch of mails on a separate thread while the collector is locked for the
 * preview's user. start takes the lock on the calling thread; the thread's CollectorHold gives it
 * back when the loop ends or throws. If the thread cannot be created or started, start gives it
 * back itself and passes the exception on.
 */
#include "Accounts/MailFlagWriter.h"

#include "Accounts/GarbageCollector.h"
#include "Mail/Mail.h"
#include "Platform/Threadhelper.h"

namespace MailFlagWriter {

namespace {
// Leaves the collector on every path out of the thread's body.
class CollectorHold
{
public:
    explicit CollectorHold(GarbageCollector *collector) : collector(collector) {}
    ~CollectorHold()
    {
        if (collector)
            collector->unlock(GarbageCollector::previewUser);
    }
    // A copy would unlock the collector a second time.
    CollectorHold(const CollectorHold &) = delete;
    CollectorHold &operator=(const CollectorHold &) = delete;

private:
    GarbageCollector *const collector;
};
} // namespace

void start(std::vector<Mail *> mails, const QString &threadName, GarbageCollector *collector)
{
    if (collector)
        collector->lock(GarbageCollector::previewUser);
    auto procedure = [mails = std::move(mails), collector] {
        const CollectorHold hold(collector);
        for (Mail *mail : mails)
            mail->saveFlags();
    };
    try {
        ThreadHelper::AnonymousThread::create(std::move(procedure), threadName)->start();
    } catch (...) {
        // No thread: nothing will leave for it.
        if (collector)
            collector->unlock(GarbageCollector::previewUser);
        throw;
    }
}

} // namespace MailFlagWriter
