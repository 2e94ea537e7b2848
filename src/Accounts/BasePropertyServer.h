#pragma once

#include "Accounts/MailList.h"
#include "Accounts/Queue.h"
#include "Accounts/RingList.h"
#include "Platform/SimpleRWSync.h"

#include <QString>

#include <functional>
#include <vector>

class BasePropertyServer;

// How an account is checked (settings key "Active").
enum class QueryMode : qint32 { Manual = 0, Automatic = 1, Deactivated = 2 };

// The event code given to the server-event handler (and wParam of WM_SERVER_EVENT).
enum class ServerEvent : quintptr {
    ServerChanged = 0, // the status changed: repaint the account's row
    QueryFinished = 1, // a check has ended: new-mail handling
};

// Receives the account's events on the thread that raises them, outside the
// account's lock; the result is ignored.
using ServerEventHandler = std::function<bool(BasePropertyServer *, ServerEvent)>;

// The root of every account: what the user configures, the run-time state that
// the check cycle and the main tick share, and the objects the account owns (two
// job queues, its mail list, its query log). Every field is read and written
// under the account's own lock; nothing calls out while holding it.
class BasePropertyServer : public TSimpleRWSync
{
public:
    static constexpr int watchdogSeconds = 60;
    static constexpr int queryLogCapacity = 100;

    // A requested id below 1 gets the next free one; so does an id that a living
    // account already holds (two accounts would share one cache folder).
    explicit BasePropertyServer(qint32 requestedUniqueId);
    ~BasePropertyServer() override;

    // The id that queued account events carry instead of the address; never reused.
    quint64 getEventId() const { return m_eventId; }
    // The account of an event id, or null when it was freed. Main thread.
    static BasePropertyServer *fromEventId(quint64 id);

    QueryMode getMode() const;
    void setMode(QueryMode mode);
    QString getDescription() const;
    void setDescription(const QString &description);
    // 0x00BBGGRR.
    quint32 getColor() const;
    void setColor(quint32 color);
    // Minutes.
    qint32 getInterval() const;
    // Minutes; -1 = switch to manual checking after a failed check.
    qint32 getResumeInterval() const;
    void setIntervals(qint32 interval, qint32 resumeInterval);
    QString getProgramName() const;
    void setProgramName(const QString &name);
    QString getProgramParameter() const;
    void setProgramParameter(const QString &parameter);
    QString getSoundName() const;
    void setSoundName(const QString &name);
    qint32 getUniqueId() const;
    bool getSyncReadStatus() const;
    void setSyncReadStatus(bool value);
    double getLastQuery() const;
    void setLastQuery(double date);
    qint64 getMailboxSize() const;
    void setMailboxSize(qint64 size);
    // 0 = the last check succeeded, -1 = it failed.
    qint32 getErrorState() const;
    void setErrorState(qint32 state);
    // Seconds to the next automatic check; -1 while a check runs.
    qint32 getCountdown() const;
    void setCountdown(qint32 seconds);
    void decrementCountdown();
    // Lowers a running watchdog by one; true exactly on the tick that reaches 0.
    bool decrementWatchdog();
    void resetWatchdog();
    qint32 getNewCount() const;
    void setNewCount(qint32 count);
    void incrementNewCount();
    QString getTlsInfo() const;
    void setTlsInfo(const QString &info);
    bool isNotified() const;
    void setNotified(bool value);

    QString getStatusText() const;
    // Stores the text and raises ServerChanged, also when the text is unchanged.
    void setStatusText(const QString &text);
    void fireQueryFinished();
    // Installs the server-event handler and gives the mail-event handler to the mail list.
    void setCallbacks(ServerEventHandler serverHandler, MailEventHandler mailHandler);

    // The owned objects themselves; they lock themselves.
    Queue &getDeleteQueue() { return m_deleteQueue; }
    Queue &getRetrieveQueue() { return m_retrieveQueue; }
    MailList &getMailList() { return m_mailList; }
    const MailList &getMailList() const { return m_mailList; }
    RingList &getQueryLog() { return m_queryLog; }
    int getMailCount() const;

    // While one lives on a thread, the events this account (and its mail list)
    // raise on that thread wait, and are raised in order when it goes: a lock
    // held meanwhile is released by then, so a handler may call back into the
    // account. Frames nest; each holds the events raised while it is the
    // innermost one of its account.
    class EventDeferral
    {
    public:
        explicit EventDeferral(const BasePropertyServer &owner);
        ~EventDeferral();
        EventDeferral(const EventDeferral &) = delete;
        EventDeferral &operator=(const EventDeferral &) = delete;

    private:
        friend class BasePropertyServer;
        const BasePropertyServer &m_owner;
        EventDeferral *m_outer;
        std::vector<std::function<void()>> m_pending;
    };

    // Runs the delivery of an event now, or when this thread's innermost
    // deferral of the account ends.
    void deliver(std::function<void()> delivery) const;

private:
    void raise(ServerEvent event);

    QueryMode m_mode = QueryMode::Automatic;
    QString m_description;
    quint32 m_color = 0xFFFFFF;
    qint32 m_interval = 0;
    QString m_programName;
    QString m_programParameter;
    qint32 m_resumeInterval = 0;
    QString m_soundName;
    const qint32 m_uniqueId;
    const quint64 m_eventId;
    bool m_syncReadStatus = false;
    double m_lastQuery = 0.0;
    qint64 m_mailboxSize = 0;
    qint32 m_errorState = 0;
    qint32 m_countdown = 0;
    qint32 m_watchdog = watchdogSeconds;
    qint32 m_newCount = 0;
    QString m_tlsInfo;
    bool m_notified = false;
    Queue m_deleteQueue;
    Queue m_retrieveQueue;
    MailList m_mailList;
    RingList m_queryLog;
    ServerEventHandler m_serverEventHandler;
    QString m_statusText;
};
