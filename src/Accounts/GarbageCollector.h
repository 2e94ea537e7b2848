#pragma once

#include "Platform/SimpleRWSync.h"
#include "Platform/ThreadRegistry.h"

#include <map>
#include <vector>

class BasePropertyServer;
class Mail;

// Deferred freeing of mails and accounts that other threads may still touch.
// A thread registers (lock) before it touches shared mails and leaves (unlock)
// when done; objects handed over wait until no user is registered and are then
// freed on the main thread. Users count per id: several users may share one
// (the preview's readers all use 0), and the id stays registered until each of
// them has left.
class GarbageCollector : public TSimpleRWSync
{
public:
    using UserId = ThreadRegistry::ThreadId;
    // The id the preview's readers share; never the id of a thread.
    static constexpr UserId previewUser = 0;

    GarbageCollector() = default;
    // At shut-down on the main thread: frees what is pending, registrations or not.
    ~GarbageCollector() override;

    // The collector owns the object from now on; nothing is freed here.
    void add(Mail *mail);
    void addServer(BasePropertyServer *server);

    void lock(UserId id);
    // When no user is left, frees every pending object on the main thread: at
    // once when called there, otherwise soon after, mails before accounts.
    void unlock(UserId id);

    // The program's collector, which the accounts' checks register with; the
    // settings object installs the one it owns while it lives. Null when none is.
    static void install(GarbageCollector *collector);
    static GarbageCollector *installed();

private:
    std::vector<Mail *> m_pendingMails;
    std::vector<BasePropertyServer *> m_pendingServers;
    std::map<UserId, int> m_users;
};
