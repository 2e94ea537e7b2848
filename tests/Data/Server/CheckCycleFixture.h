/*
 * Drives one ScriptedServer account through whole checks and records what it reports.
 * CheckCycleTest builds the account with handlers that write into AccountEvents from the worker's
 * thread; a test fills the account's mailbox and script, calls check() and compares the recorded
 * statuses, removals and finish count. A mutex guards the records and a condition variable wakes
 * waitFinished(). The end of a check is awaited in two steps, first the event and then the
 * worker's leaving, because the worker may still be inside when the event arrives.
 */
#pragma once

#include "Data/MailModelTestSupport.h"
#include "Accounts/BaseServer.h"
#include "Accounts/ConnectingServerCounter.h"
#include "Accounts/QueryThread.h"
#include "ScriptedServer.h"
#include "Settings/GlobalSettings.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What an account tells the rest of the program, recorded from any thread.
class AccountEvents
{
public:
    // Removed mails live until here, so pointers taken before a check stay readable after it has
    // dropped them.
    ~AccountEvents()
    {
        for (Mail *mail : m_removedMails)
            delete mail;
    }

    ServerEventHandler serverHandler()
    {
        // The account's text is read with m_mutex held, so getStatusText() must not raise an
        // event: the handler would lock the mutex twice.
        return [this](BasePropertyServer *account, ServerEvent event) {
            std::lock_guard guard(m_mutex);
            if (event == ServerEvent::ServerChanged) {
                m_statuses.append(account->getStatusText());
            } else {
                // Whatever is not ServerChanged counts as a finish.
                ++m_finished;
            }
            m_changed.notify_all();
            return true;
        };
    }

    MailEventHandler mailHandler()
    {
        return [this](Mail *mail, MailEvent event) {
            std::lock_guard guard(m_mutex);
            if (event == MailEvent::MailRemoved) {
                m_removed.append(mail->getUid());
                m_removedMails.push_back(mail); // the handler owns a removed mail
            } else {
                m_mailChanged.append(mail->getUid());
            }
            return true;
        };
    }

    // Waits until QueryFinished has been raised `count` times in all.
    bool waitFinished(int count)
    {
        std::unique_lock lock(m_mutex);
        // Tests the count before it sleeps, so a finish raised earlier is seen at once; false
        // after five seconds.
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_finished >= count; });
    }

    int finished() const { return locked(m_finished); }
    QStringList statuses() const { return locked(m_statuses); }
    QString lastStatus() const
    {
        const QStringList all = statuses();
        return all.isEmpty() ? QString() : all.last();
    }
    QStringList removed() const { return locked(m_removed); }
    QStringList mailChanged() const { return locked(m_mailChanged); }
    void clearStatuses()
    {
        std::lock_guard guard(m_mutex);
        m_statuses.clear();
    }

private:
    template <typename Value>
    Value locked(const Value &value) const
    {
        // The parameter is a reference, so the member is read under the lock, and the returned
        // copy is made before the guard lets go.
        std::lock_guard guard(m_mutex);
        return value;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_statuses;
    int m_finished = 0;
    QStringList m_removed;
    QStringList m_mailChanged;
    std::vector<Mail *> m_removedMails;
};

// Polls until the condition holds; false after five seconds.
inline bool eventually(const std::function<bool()> &condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs the main thread's event loop for a while.
inline void processEventsFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // processEvents() returns as soon as nothing is pending, hence the loop until the time is up.
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline ScriptedServer::Message message(const QString &uid, const QString &subject = {})
{
    // Two headers, the empty line that ends them and two body lines, five in all. The size of 1000
    // is made up and not their length, so three such mails give a mailbox of 3000.
    return {uid,
            {QStringLiteral("From: a@example.org"), QStringLiteral("Subject: ") + (subject.isEmpty() ? uid : subject),
             QString(), QStringLiteral("first line"), QStringLiteral("second line")},
            1000,
            false};
}

inline QStringList queryLogOf(BasePropertyServer &account)
{
    QStringList lines;
    account.getQueryLog().copyTo(lines);
    return lines;
}

// One whole check of an account whose isInCheck() is visible; QueryFinished has
// been raised and the worker has left the check when it returns.
template <typename Account>
void runCheck(Account &account, AccountEvents &events)
{
    const int before = events.finished();
    account.startQuery(GlobalSettings::currentCheckOptions());
    ASSERT_TRUE(events.waitFinished(before + 1));
    ASSERT_TRUE(eventually([&] { return !account.isInCheck(); }));
}

class CheckCycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QueryThread::setRoundLength(std::chrono::milliseconds(20));
        ConnectingServerCounter::setSecondLength(std::chrono::milliseconds(10));
        account = std::make_unique<ScriptedServer>(events.serverHandler(), events.mailHandler());
        // Minutes: 5 until the next check after a good one, 3 after a failure.
        account->setIntervals(5, 3);
    }
    void TearDown() override
    {
        // The account goes first, while the short waits still hold.
        account.reset();
        QueryThread::setRoundLength(std::chrono::milliseconds(100));
        ConnectingServerCounter::setSecondLength(std::chrono::milliseconds(1000));
    }

    void check() { runCheck(*account, events); }

    // A mail the account already holds, as a cache load leaves it.
    Mail *knownMail(const QString &uid, int number = 1)
    {
        // The tests pass -1 as the number of a mail that is not on the server.
        MailList &mails = account->getMailList();
        Mail *mail = mails.createMail();
        mail->setUid(uid);
        mail->setNumber(number);
        mails.append(mail);
        mail->setNew(false);
        mail->setStored(true);
        return mail;
    }

    QStringList queryLog() { return queryLogOf(*account); }
    QStringList errorLines()
    {
        QStringList errors;
        // The heading of a stack trace also begins with "! " but is no error of its own.
        for (const QString &line : queryLog())
            if (line.startsWith(QStringLiteral("! ")) && !line.startsWith(QStringLiteral("! Crash Stack Trace:")))
                errors.append(line);
        return errors;
    }
    QStringList uids()
    {
        QStringList all;
        MailList &mails = account->getMailList();
        for (int i = 0; i < mails.count(); ++i)
            all.append(mails.get(static_cast<unsigned>(i))->getUid());
        return all;
    }

    GlobalSettings settings{false};
    FakeMailCache cache;
    AccountEvents events;
    // Declared last, so destroyed first: its handlers point into events above. A test that
    // replaces it has to set the intervals again if it relies on them.
    std::unique_ptr<ScriptedServer> account;
};
