#pragma once

#include "Accounts/QueryThread.h"
#include "Accounts/SpamCheckServer.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <exception>
#include <mutex>

class CacheWriteReport;
class ConnectingServerCounter;
class Mail;

// The layer of an account that checks it: the account protocol interface (what
// POP3 and IMAP answer differently) and the check cycle on the account's own
// worker thread, which waits to be woken, checks the account once, and waits
// again.
//
// One check at a time: each startQuery() begins a new check, which the worker
// takes up only after the previous one has left its cycle; a check that has not
// begun when a newer one is requested is merged into the newer one. Every check
// is finished exactly once, by the worker or, when a forced abort finds the
// worker stuck, by the abort; an old check's late steps never touch the state
// of a newer one. QueryFinished comes once per check: from the spam scanner when
// it takes the check's session end (and its look-ups have ended), or, when no
// window carries the scanner's messages, from the finishing itself.
class BaseServer : public SpamCheckServer, public QueryThread::Implementation
{
public:
    // Seconds a worker waits for a connection slot before it connects anyway.
    static constexpr int connectionSlotSeconds = 10;
    static constexpr int connectionLimit = 5;

    BaseServer(qint32 uniqueId, ServerEventHandler serverHandler, MailEventHandler mailHandler);
    ~BaseServer() override;

    // --- The account protocol interface. Results report refusals (false, 0 or
    // -1); a failure of the connection itself is raised and ends the check. ---

    // Login data and security settings: any thread, under the account's lock.
    virtual QString getHost() const = 0;
    // The password to store: "" when it was given for this program run only.
    virtual QString getPassword() const = 0;
    virtual int getPort() const = 0;
    virtual QString getUserName() const = 0;
    virtual bool isStartTls() const = 0;
    virtual bool isImplicitTls() const = 0;
    virtual bool isTls12() const = 0;
    virtual bool isTls13() const = 0;
    virtual bool acceptsAnyCertificate() const = 0;
    // A password is set, stored or for this run only.
    virtual bool hasPassword() const = 0;
    virtual void setLogin(const QString &host, const QString &userName, const QString &password) = 0;
    virtual void setPort(int port) = 0;
    virtual void setSecurity(bool implicitTls, bool startTls, bool tls12, bool tls13, bool acceptAnyCertificate) = 0;
    virtual void setSessionPassword(const QString &password) = 0;
    virtual void forgetSessionPassword() = 0;

    // Session operations: the worker thread only, between connect and disconnect.
    // Applies the mail proxy settings, connects, switches to TLS as configured
    // and logs in; refreshes the TLS information. True when the connection is
    // open afterwards, whatever the login's outcome.
    virtual bool connect() = 0;
    virtual bool isConnected() const = 0;
    virtual bool deleteMail(Mail *mail) = 0;
    virtual void disconnect() = 0;
    virtual bool expunge() = 0;
    // The status text after a failed check; also refreshes the TLS information.
    virtual QString getErrorText(const std::exception &exception) = 0;
    virtual bool isLoggedIn() const = 0;
    // The number of messages in the mailbox; -1 when it cannot be had. (Named
    // apart from getMailCount(), the number of mails the account holds.)
    virtual int getServerMailCount() = 0;
    // -1 when it cannot be had.
    virtual qint64 getMailSize(int number) = 0;
    // The mail's read flag and received date from the server.
    virtual bool fetchMailState(Mail *mail) = 0;
    // Empties the list, then one line per message: UID, blank, "1" read or "0".
    virtual bool getReadFlags(QStringList &list) = 0;
    // The mailbox's size in bytes; -1 when it cannot be had. (Named apart from
    // getMailboxSize(), the size the last check stored.)
    virtual qint64 getServerMailboxSize() = 0;
    // Replaces the mail's raw source lines with the whole message.
    virtual bool retrieveMail(Mail *mail) = 0;
    virtual bool openInbox() = 0;
    virtual bool storeReadFlag(Mail *mail, bool read) = 0;
    // Replaces the mail's raw source lines with the header and the beginning of the body.
    virtual bool fetchMailTop(Mail *mail) = 0;
    // Empties the list, then one line per message in mailbox order: number, blank, UID.
    virtual bool getUidList(QStringList &list) = 0;

    // The worker loop; returns when the worker is to end.
    void run() override;

    // --- The check cycle's controls. ---

    // Main thread: begins a check with what it reads of the settings.
    void startQuery(CheckOptions options);
    // Main thread or a helper thread: asks the running check to stop at its next
    // step; a forced abort (or a second request) wakes the worker from a blocked
    // connection and, when it does not end its check within about a second,
    // finishes the check in its place.
    void abortQuery(bool force);
    // Ends the worker's running check; a no-op when it has already ended.
    // Called by the cycle and by the socket layer when the connection closes.
    void finishQuery();
    // The socket layer: the connection is established.
    void onConnected();
    // Status "%s mail" / "%s mails" for the mails in the list, followed by
    // the last check's failed cache writes, if any.
    void showMailCount();
    // The text of the account list's pause column.
    QString getModeText() const;
    static BaseServer *fromMail(const Mail *mail);

protected:
    // Worker, during a check: what it reads of the settings.
    const CheckOptions &checkOptions() const { return m_checkOptions; }
    // The leaf classes call this first in their destructors: it ends the worker
    // thread (waking it from a blocked connection) before the parts it uses go.
    void stopWorker();

    // Any thread: wakes the worker from a blocked connection call. The worker
    // alone closes the connection.
    virtual void abortConnection() {}
    // Worker, as a check begins: lets the connection work again after an abort.
    virtual void resetConnectionAbort() {}

    // The check steps on single mails, in their order.
    void fetchNewMails();
    // The mail to fetch for one line of the UID list, or none.
    Mail *processUidLine(int number, const QString &uid);
    void deleteMarkedMails();
    void retrieveFullMails();
    void syncReadStatus();

    // Asks the server for the mailbox's size when it holds `count` >= 1 mails
    // and stores it; a size that cannot be had ends the check.
    void storeMailboxSize(int count);

    // Records the failure that ends a check (only its first one).
    void handleError(std::exception_ptr failure);

    // The worker's status texts: shown only while its check is the account's
    // current one.
    void setCheckStatus(const QString &text);
    // The abort test of the running check.
    bool isCheckAborted() const { return m_worker.isAborted(); }
    // The worker is inside a check (between taking it up and leaving it).
    bool isInCheck() const;

private:
    using Generation = quint64;

    // Holds m_cycleMutex. The events raised on this thread meanwhile are raised
    // after its release, so that their handlers may call back into the account.
    class CycleLock
    {
    public:
        explicit CycleLock(const BaseServer &server) : m_deferral(server), m_lock(server.m_cycleMutex) {}
        std::unique_lock<std::mutex> &lock() { return m_lock; }

    private:
        EventDeferral m_deferral; // goes after the lock is released
        std::unique_lock<std::mutex> m_lock;
    };

    // The worker's turn for the check it has taken up.
    void runCheck();
    void checkSteps();
    // Under m_cycleMutex: finishes `generation` unless it is finished already.
    void finishCheckLocked(Generation generation);
    // Under m_cycleMutex: the worker's check is the one the account shows.
    bool workerCheckIsCurrentLocked() const;
    void setResumeCountdown();
    // Worker, as its check ends: tells the cache writes that failed, once, in
    // the query log and (showMailCount) the status.
    void reportCacheFailures(const CacheWriteReport &report);
    void showMailCountLocked();
    QString mailCountText() const;
    bool spamCheckSetting() const;

    static ConnectingServerCounter *connectionLimiter();

    // Hands a fetched mail to the spam scanner while the worker's check is not finished.
    void postSpamCheck(Mail *mail);

    QueryThread m_worker;

    // The checks, by increasing generation numbers. Guards the fields below;
    // held while the state of the account is changed for a check's start or
    // end, so those never interleave. Taken before the account's own lock.
    mutable std::mutex m_cycleMutex;
    std::condition_variable m_cycleChanged;
    Generation m_started = 0;         // the latest startQuery()
    Generation m_running = 0;         // the check the worker is in, 0 outside a check
    Generation m_finished = 0;        // every check up to this one is finished
    Generation m_takenOver = 0;       // checks up to this one were finished by a forced abort
    Generation m_abortRequested = 0;  // checks up to this one are to stop
    Generation m_completeUidList = 0; // the check that has read a complete UID list
    bool m_stopping = false;
    bool m_errorRecorded = false;    // worker: the running check's failure is recorded
    QString m_cacheFailure;          // the cache writes the current check could not make, or empty
    QSet<QString> m_unsaved;         // worker: ids of listed mails whose save failed, saved again next check
    CheckOptions m_requestedOptions; // those of the latest startQuery()
    CheckOptions m_checkOptions;     // worker: those of the running check
};
