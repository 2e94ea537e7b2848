#pragma once

#include "Accounts/CheckOptions.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class BasePropertyServer;
class Mail;
class MessagePoster;
class Servers;

// Decides whether new mail is spam by asking DNS block lists about the public
// relays it passed. One scanner per account. For each mail it queues one
// look-up per relay and block list, runs at most ten at a time as asynchronous
// name look-ups, logs every step in the mail's spam log and marks the mail on
// the first positive answer. Because look-ups may outlast the account's check,
// the scanner reports the end of the check (QueryFinished) itself once its last
// look-up is done.
//
// The scanner's state belongs to the main thread. Workers reach it only through
// the three post operations (window messages handled on the main thread);
// isBusy() may be asked from any thread, and cancelAll() from another thread is
// handed over to the main thread.
class SpamScanner
{
public:
    static constexpr int slotCount = 10;
    static constexpr std::chrono::milliseconds defaultLookupTimeout{60000};

    // The owning account; not owned. Any thread (accounts are loaded at start-up
    // off the main thread).
    explicit SpamScanner(BasePropertyServer *owner);
    // Cancels what is running and queued, with log lines. On the main thread, or
    // while nothing runs.
    ~SpamScanner();
    SpamScanner(const SpamScanner &) = delete;
    SpamScanner &operator=(const SpamScanner &) = delete;

    // Where the messages and the look-ups' answers go; set once by the
    // application core before any check starts. Without it nothing is posted
    // and no look-up starts.
    static void setWindow(MessagePoster *window);
    // Whether a window is set, so that the post operations reach the scanner.
    static bool hasWindow();
    // The account collection: an account no longer in it gets no status text,
    // progress or QueryFinished. Main thread.
    static void setServers(Servers *servers);
    static Servers *getServers();

    // Any thread: post WM_SPAM_SESSION 1 / 0 and WM_SPAM_CHECK_MAIL.
    void postSessionBegin();
    void postSessionEnd();
    void postCheckMail(Mail *mail);

    // Main thread: the handlers of the three messages.
    void setSession(bool begin);
    // The lists are those of the mail's check; they stay until the next mail.
    void enqueue(Mail *mail, BlockLists lists);
    static void onLookupDone(quintptr handle, int error);

    // Cancels every look-up and queued check, with log lines, and closes the
    // session. Any thread: off the main thread it runs there later.
    void cancelAll();
    // Main thread: drops the look-ups and queued checks of one mail in every
    // scanner, without log lines (the mail was removed).
    static void cancelMail(Mail *mail);
    // Any thread: the session is open or a look-up runs (the queue is not asked).
    bool isBusy() const;
    // Whether this object is a living scanner.
    static bool exists(const SpamScanner *scanner);
    // The living scanner with this serial number, nullptr when it is gone. The
    // messages name a scanner by its serial: a new scanner may take the address
    // of a freed one, never its serial.
    static SpamScanner *find(quint64 serial);
    quint64 serial() const { return m_serial; }

    // An expected answer: the address and the mask (both host byte order) that
    // the answer must match; nothing for an empty or malformed text.
    struct ExpectedAnswer
    {
        quint32 address = 0;
        quint32 mask = 0;
        bool matches(quint32 answerHostOrder) const { return (answerHostOrder & mask) == (address & mask); }
    };
    // "a.b.c.d" or "a.b.c.d/n" with n from 0 to 32.
    static std::optional<ExpectedAnswer> parseResult(const QString &text);

    // A look-up unanswered for this long is cancelled and logged as timed out.
    static void setLookupTimeout(std::chrono::milliseconds timeout);
    // The DNS servers asked ("host[:port]", comma-separated); empty for the
    // system's. Main thread; applies at once while no look-up is in flight,
    // otherwise from the next resolver (created after the last scanner went).
    static void setDnsServers(const QString &hostPorts);

private:
    bool namesEntry(int zoneIndex) const;
    QString label(quint32 address, int zoneIndex) const;

    struct LookupSlot
    {
        quintptr request = 0; // 0: free
        Mail *mail = nullptr;
        int zoneIndex = -1;
        quint32 address = 0; // network byte order
        std::chrono::steady_clock::time_point startTime;
    };
    struct PendingCheck
    {
        quint32 address = 0; // network byte order
        int zoneIndex = -1;
        Mail *mail = nullptr;
    };
    struct Shared;
    static Shared &shared();

    bool ownerInCollection() const;
    void startLookups();
    bool startLookup(LookupSlot &slot, const PendingCheck &check);
    void evaluate(LookupSlot &slot, int error);
    void timeOut(LookupSlot &slot);
    void freeSlot(LookupSlot &slot);
    void markSpam(Mail *mail);
    void showProgress(const QString &text);
    void cancelAllNow();
    bool cancelMailNow(Mail *mail);
    void post(unsigned message, quintptr wParam, qintptr lParam) const;
    static void expireSlots();
    static void armSweep();

    std::array<LookupSlot, slotCount> m_slots;
    std::atomic<bool> m_sessionOpen{false};
    std::atomic<int> m_busySlots{0};
    BlockLists m_lists;                       // main thread
    std::deque<PendingCheck> m_pendingChecks; // taken from the front, new ones pushed to the front
    BasePropertyServer *const m_owner;
    int m_totalChecks = 0;
    int m_doneChecks = 0;
    QString m_savedStatus;
    const quint64 m_serial; // names the scanner in messages and calls handed to the main thread
};
