#include "Accounts/GarbageCollector.h"

#include "Platform/MainThreadCall.h"
#include "Mail/Mail.h"
#include "Accounts/BasePropertyServer.h"
#include "Platform/Synchelper.h"

#include <atomic>
#include <memory>

namespace {

// Objects on their way to the main thread. Freed there when the call runs, or
// when the receiver drops the call unrun at shut-down (also on the main thread).
class FreeingBatch
{
public:
    FreeingBatch(std::vector<Mail *> mails, std::vector<BasePropertyServer *> servers)
        : m_mails(std::move(mails)), m_servers(std::move(servers))
    {}
    FreeingBatch(const FreeingBatch &) = delete;
    FreeingBatch &operator=(const FreeingBatch &) = delete;
    ~FreeingBatch() { freeAll(); }

    // In the order handed over, mails first.
    void freeAll()
    {
        for (Mail *mail : m_mails)
            delete mail;
        m_mails.clear();
        for (BasePropertyServer *server : m_servers)
            delete server;
        m_servers.clear();
    }

private:
    std::vector<Mail *> m_mails;
    std::vector<BasePropertyServer *> m_servers;
};

} // namespace

GarbageCollector::~GarbageCollector()
{
    for (auto mail = m_pendingMails.rbegin(); mail != m_pendingMails.rend(); ++mail)
        delete *mail;
    for (auto server = m_pendingServers.rbegin(); server != m_pendingServers.rend(); ++server)
        delete *server;
}

void GarbageCollector::add(Mail *mail)
{
    WriteLock guard(*this);
    m_pendingMails.push_back(mail);
}

void GarbageCollector::addServer(BasePropertyServer *server)
{
    WriteLock guard(*this);
    m_pendingServers.push_back(server);
}

void GarbageCollector::lock(UserId id)
{
    WriteLock guard(*this);
    ++m_users[id];
}

void GarbageCollector::unlock(UserId id)
{
    std::shared_ptr<FreeingBatch> batch;
    {
        WriteLock guard(*this);
        const auto user = m_users.find(id);
        if (user != m_users.end() && --user->second == 0)
            m_users.erase(user);
        if (!m_users.empty())
            return;
        // Without a way to the main thread the objects wait for a later unlock or
        // for the destructor: they are never freed on this thread.
        if (!MainThreadCall::canRun())
            return;
        batch = std::make_shared<FreeingBatch>(std::move(m_pendingMails), std::move(m_pendingServers));
        m_pendingMails.clear();
        m_pendingServers.clear();
    }
    // Posted with the lock released: once the main thread has freed the batch,
    // the collector itself may go, and this thread touches it no more.
    MainThreadCall::run([batch = std::move(batch)] { batch->freeAll(); });
}

namespace {

std::atomic<GarbageCollector *> installedCollector{nullptr};

} // namespace

void GarbageCollector::install(GarbageCollector *collector) { installedCollector.store(collector); }

GarbageCollector *GarbageCollector::installed() { return installedCollector.load(); }
