/*
 * Gives the calling thread a name in three places: the system's thread name, a thread-local buffer
 * and a mutex-guarded map keyed by registry id. Naming a thread again overwrites all three. A
 * thread-local object removes the map entry when the thread exits, after which nameOf finds
 * nothing.
 */
#include "Platform/ThreadNames.h"

#include <QHash>

#include <cstring>
#include <mutex>
#include <pthread.h>

namespace ThreadNames {
namespace {

std::mutex &namesMutex()
{
    static std::mutex mutex;
    return mutex;
}

QHash<ThreadRegistry::ThreadId, QString> &names()
{
    // Never deleted, so that a thread exiting late in the process still finds the map.
    static auto *registered = new QHash<ThreadRegistry::ThreadId, QString>;
    return *registered;
}

constexpr int systemNameLimit = 15;
constexpr int crashNameLimit = 63;

thread_local char crashReportName[crashNameLimit + 1] = {};

// Drops the calling thread's name from the registry when the thread exits.
struct NameRemoval
{
    ThreadRegistry::ThreadId id = 0;
    ~NameRemoval()
    {
        std::lock_guard guard(namesMutex());
        names().remove(id);
    }
};

} // namespace

namespace {

QByteArray cutAtCharacter(const QString &name, int limit)
{
    QByteArray result;
    for (int i = 0; i < name.size();) {
        // A surrogate pair is encoded as one piece: its 4 bytes no longer fit after 13 of 15, so
        // the result ends at 13.
        const int length = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QByteArray piece = name.mid(i, length).toUtf8();
        if (result.size() + piece.size() > limit)
            break;
        result += piece;
        i += length;
    }
    return result;
}

} // namespace

QByteArray systemName(const QString &name) { return cutAtCharacter(name, systemNameLimit); }

const char *currentNameForCrashReport() { return crashReportName; }

void nameCurrentThread(const QString &name)
{
    pthread_setname_np(pthread_self(), systemName(name).constData());
    const QByteArray crashName = cutAtCharacter(name, crashNameLimit);
    // The extra byte is the closing null; 63 bytes of name and the null exactly fill the buffer.
    std::memcpy(crashReportName, crashName.constData(), std::size_t(crashName.size()) + 1);
    // Fetching the id first constructs the registry's thread-local before removal; destruction
    // runs in reverse, so the name goes before the id is marked ended.
    const ThreadRegistry::ThreadId id = ThreadRegistry::currentId();
    thread_local NameRemoval removal;
    removal.id = id;
    std::lock_guard guard(namesMutex());
    names().insert(id, name);
}

QString nameOf(ThreadRegistry::ThreadId id)
{
    std::lock_guard guard(namesMutex());
    return names().value(id);
}

} // namespace ThreadNames
