/*
 * Holds the shared state of a mail account behind the account's own lock and carries its events to
 * the installed handlers. Construction claims two process-wide ids, and destruction withdraws
 * them. Most accessors lock, copy one field and return, while a change that depends on the old
 * value keeps one write lock throughout. A raised event becomes a closure that deliver() either
 * runs at once or parks in this thread's nearest EventDeferral for the account until that frame is
 * destroyed.
 */
#include "Accounts/BasePropertyServer.h"

#include "Mail/EventIds.h"
#include "Platform/LockedField.h"

#include <mutex>
#include <set>

namespace {

// The ids of the living accounts and the highest id given so far (process-wide).
class UniqueIds
{
public:
    // Grants the requested id if it is at least 1 and free, otherwise one above the highest given
    // so far. With 1, 2 and 5 taken, a request for 3 yields 3, while 0 or 2 yields 6.
    qint32 take(qint32 requested)
    {
        std::lock_guard guard(m_mutex);
        qint32 id = requested;
        if (id < 1 || m_inUse.count(id) != 0)
            id = m_highest + 1;
        // Requested ids raise the mark too, so no id in the set is above m_highest.
        if (id > m_highest)
            m_highest = id;
        m_inUse.insert(id);
        return id;
    }

    void release(qint32 id)
    {
        std::lock_guard guard(m_mutex);
        // m_highest stays as it is, so a freed id comes back only when it is requested by number.
        m_inUse.erase(id);
    }

private:
    std::mutex m_mutex;
    std::set<qint32> m_inUse;
    qint32 m_highest = 0;
};

UniqueIds &uniqueIds()
{
    static UniqueIds ids;
    return ids;
}

// The innermost deferral frame of this thread, of any account.
thread_local BasePropertyServer::EventDeferral *innermostDeferral = nullptr;
EventIds<BasePropertyServer> &eventIds()
{
    static EventIds<BasePropertyServer> ids;
    return ids;
}

} // namespace

BasePropertyServer::BasePropertyServer(qint32 requestedUniqueId)
    : m_uniqueId(uniqueIds().take(requestedUniqueId)), m_eventId(eventIds().add(this)), m_mailList(this),
      m_queryLog(queryLogCapacity)
{}

BasePropertyServer::~BasePropertyServer()
{
    // The event id goes first: from here on a queued event that looks up the account finds none,
    // while the members still exist.
    eventIds().remove(m_eventId);
    uniqueIds().release(m_uniqueId);
}

BasePropertyServer *BasePropertyServer::fromEventId(quint64 id) { return eventIds().find(id); }

QueryMode BasePropertyServer::getMode() const { return readLocked(*this, m_mode); }
void BasePropertyServer::setMode(QueryMode mode) { writeLocked(*this, m_mode, mode); }
QString BasePropertyServer::getDescription() const { return readLocked(*this, m_description); }
void BasePropertyServer::setDescription(const QString &description) { writeLocked(*this, m_description, description); }
quint32 BasePropertyServer::getColor() const { return readLocked(*this, m_color); }
void BasePropertyServer::setColor(quint32 color) { writeLocked(*this, m_color, color); }
qint32 BasePropertyServer::getInterval() const { return readLocked(*this, m_interval); }
qint32 BasePropertyServer::getResumeInterval() const { return readLocked(*this, m_resumeInterval); }
QString BasePropertyServer::getProgramName() const { return readLocked(*this, m_programName); }
void BasePropertyServer::setProgramName(const QString &name) { writeLocked(*this, m_programName, name); }
QString BasePropertyServer::getProgramParameter() const { return readLocked(*this, m_programParameter); }
void BasePropertyServer::setProgramParameter(const QString &parameter)
{
    writeLocked(*this, m_programParameter, parameter);
}
QString BasePropertyServer::getSoundName() const { return readLocked(*this, m_soundName); }
void BasePropertyServer::setSoundName(const QString &name) { writeLocked(*this, m_soundName, name); }
qint32 BasePropertyServer::getUniqueId() const { return m_uniqueId; } // fixed at construction
bool BasePropertyServer::getSyncReadStatus() const { return readLocked(*this, m_syncReadStatus); }
void BasePropertyServer::setSyncReadStatus(bool value) { writeLocked(*this, m_syncReadStatus, value); }
double BasePropertyServer::getLastQuery() const { return readLocked(*this, m_lastQuery); }
void BasePropertyServer::setLastQuery(double date) { writeLocked(*this, m_lastQuery, date); }
qint64 BasePropertyServer::getMailboxSize() const { return readLocked(*this, m_mailboxSize); }
void BasePropertyServer::setMailboxSize(qint64 size) { writeLocked(*this, m_mailboxSize, size); }
qint32 BasePropertyServer::getErrorState() const { return readLocked(*this, m_errorState); }
void BasePropertyServer::setErrorState(qint32 state) { writeLocked(*this, m_errorState, state); }
qint32 BasePropertyServer::getCountdown() const { return readLocked(*this, m_countdown); }
void BasePropertyServer::setCountdown(qint32 seconds) { writeLocked(*this, m_countdown, seconds); }
qint32 BasePropertyServer::getNewCount() const { return readLocked(*this, m_newCount); }
void BasePropertyServer::setNewCount(qint32 count) { writeLocked(*this, m_newCount, count); }
QString BasePropertyServer::getTlsInfo() const { return readLocked(*this, m_tlsInfo); }
void BasePropertyServer::setTlsInfo(const QString &info) { writeLocked(*this, m_tlsInfo, info); }
bool BasePropertyServer::isNotified() const { return readLocked(*this, m_notified); }
void BasePropertyServer::setNotified(bool value) { writeLocked(*this, m_notified, value); }
QString BasePropertyServer::getStatusText() const { return readLocked(*this, m_statusText); }

void BasePropertyServer::setIntervals(qint32 interval, qint32 resumeInterval)
{
    // One lock spans both fields, so two concurrent calls cannot leave a mixed pair behind.
    WriteLock guard(*this);
    m_interval = interval;
    m_resumeInterval = resumeInterval;
}

void BasePropertyServer::decrementCountdown()
{
    // Reading and lowering under one lock keeps a concurrent setCountdown() from being
    // overwritten. The value is not clamped at 0.
    WriteLock guard(*this);
    --m_countdown;
}

bool BasePropertyServer::decrementWatchdog()
{
    WriteLock guard(*this);
    // After a reset to 60, the 60th call returns true; later calls stop here until the next reset.
    if (m_watchdog <= 0)
        return false;
    return --m_watchdog == 0;
}

void BasePropertyServer::resetWatchdog() { writeLocked(*this, m_watchdog, watchdogSeconds); }

void BasePropertyServer::incrementNewCount()
{
    WriteLock guard(*this);
    ++m_newCount;
}

void BasePropertyServer::setStatusText(const QString &text)
{
    // The lock is free again before the event is raised, so the handler can read the new text.
    writeLocked(*this, m_statusText, text);
    raise(ServerEvent::ServerChanged);
}

void BasePropertyServer::fireQueryFinished() { raise(ServerEvent::QueryFinished); }

void BasePropertyServer::raise(ServerEvent event)
{
    deliver([this, event] {
        // The handler is looked up at delivery, not when the event was raised. The local copy runs
        // outside the lock and survives a setCallbacks() made meanwhile.
        const ServerEventHandler handler = readLocked(*this, m_serverEventHandler);
        if (handler)
            handler(this, event);
    });
}

BasePropertyServer::EventDeferral::EventDeferral(const BasePropertyServer &owner)
    : m_owner(owner), m_outer(innermostDeferral)
{
    innermostDeferral = this;
}

BasePropertyServer::EventDeferral::~EventDeferral()
{
    // Unlinking comes first: otherwise an event raised by a delivery would be appended to
    // m_pending during the loop and could invalidate its iterators. Deliveries must not throw, as
    // an exception leaving a destructor ends the program.
    innermostDeferral = m_outer;
    // Each delivery may defer again: the frames it opens are its own.
    for (std::function<void()> &delivery : m_pending)
        delivery();
}

void BasePropertyServer::deliver(std::function<void()> delivery) const
{
    for (EventDeferral *frame = innermostDeferral; frame; frame = frame->m_outer) {
        // Frames of other accounts are skipped: with a frame for A outside one for B, an event of
        // A waits in A's frame.
        if (&frame->m_owner == this) {
            frame->m_pending.push_back(std::move(delivery));
            return;
        }
    }
    // Frames on other threads do not count, so without one here the handler runs inside the
    // caller's call.
    delivery();
}

void BasePropertyServer::setCallbacks(ServerEventHandler serverHandler, MailEventHandler mailHandler)
{
    writeLocked(*this, m_serverEventHandler, std::move(serverHandler));
    m_mailList.setEventHandler(std::move(mailHandler));
}

int BasePropertyServer::getMailCount() const { return m_mailList.count(); }
