/*
 * Runs accounts through a check and records what they report. AccountFixture shortens the waits,
 * points the program at a temporary folder and installs a mail cache there; a test then builds a
 * TestAccount with the fixture's events and hands it to check(). The account's handlers append to
 * one log under a mutex, and check() waits on that log for a further "finished" before it looks at
 * the account itself. The handlers point into events, so an account has to be gone before the
 * fixture is.
 */
#pragma once

#include "ClientSetup.h"

#include "Mail/Mail.h"
#include "Accounts/MailList.h"
#include "Accounts/MailStore.h"
#include "Accounts/BaseServer.h"
#include "Accounts/ConnectingServerCounter.h"
#include "Accounts/QueryThread.h"
#include "Platform/AppPaths.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What an account tells the program, in the order it happened: "status <text>",
// "finished", "changed <uid>", "removed <uid>". Removed mails are freed here.
class AccountEvents
{
public:
    ~AccountEvents()
    {
        // A removed mail stays alive until here, so a test may still read it after the check that
        // dropped it.
        for (Mail *mail : m_removed)
            delete mail;
    }

    ServerEventHandler serverHandler()
    {
        // The handler captures this object by pointer, so these events must outlive the account
        // that was given it.
        return [this](BasePropertyServer *account, ServerEvent event) {
            record(event == ServerEvent::QueryFinished ? QStringLiteral("finished")
                                                       : QStringLiteral("status ") + account->getStatusText());
            return true;
        };
    }

    MailEventHandler mailHandler()
    {
        return [this](Mail *mail, MailEvent event) {
            if (event == MailEvent::MailRemoved) {
                // record() locks m_mutex itself and the mutex is not recursive, so the guard for
                // m_removed is taken after it has returned; the other order would lock up.
                record(QStringLiteral("removed ") + mail->getUid());
                std::lock_guard guard(m_mutex);
                m_removed.push_back(mail);
            } else {
                record(QStringLiteral("changed ") + mail->getUid());
            }
            return true;
        };
    }

    int finished() const
    {
        std::lock_guard guard(m_mutex);
        return int(m_log.count(QStringLiteral("finished")));
    }

    // The count is a total since the last clear(), not a number of further checks. The predicate
    // is tested before the first wait, so a finish that came early is not missed; false after 60
    // seconds.
    bool waitFinished(int count)
    {
        std::unique_lock guard(m_mutex);
        return m_changed.wait_for(guard, std::chrono::seconds(60),
                                  [&] { return m_log.count(QStringLiteral("finished")) >= count; });
    }

    QStringList log() const
    {
        std::lock_guard guard(m_mutex);
        return m_log;
    }

    void clear()
    {
        std::lock_guard guard(m_mutex);
        m_log.clear();
    }

private:
    void record(const QString &entry)
    {
        std::lock_guard guard(m_mutex);
        m_log << entry;
        m_changed.notify_all();
    }

    // Mutable so that the const readers can lock it; guards m_log and m_removed while accounts
    // run.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_log;
    std::vector<Mail *> m_removed;
};

// An account whose check a test can wait for to the end.
template <typename Account>
class TestAccount : public Account
{
public:
    // A unique id that no living account holds names the same cache folder again.
    explicit TestAccount(AccountEvents &events, qint32 uniqueId = -1)
        : Account(uniqueId, events.serverHandler(), events.mailHandler())
    {}
    using BaseServer::isInCheck;
};

// The program around the accounts: settings with short waits, the test CA as
// the program's "cacert.pem", and the mail cache in a folder of its own.
class AccountFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both lengths are set for the class and not for one account, so TearDown() has to put 100
        // ms and 1000 ms back.
        QueryThread::setRoundLength(std::chrono::milliseconds(20));
        ConnectingServerCounter::setSecondLength(std::chrono::milliseconds(10));
        AppPaths::setExecutableFolderForTesting(m_folder.path());
        const char *caFile = std::getenv("CA_FILE");
        if (caFile != nullptr)
            QFile::copy(QString::fromLocal8Bit(caFile), m_folder.filePath(QStringLiteral("cacert.pem")));
        QDir().mkpath(dataFolder());
        MailCache::install(&m_cache);
    }

    void TearDown() override
    {
        MailCache::install(nullptr);
        AppPaths::setExecutableFolderForTesting(QString());
        QueryThread::setRoundLength(std::chrono::milliseconds(100));
        ConnectingServerCounter::setSecondLength(std::chrono::milliseconds(1000));
    }

    // One whole check: QueryFinished has been raised and the worker has left it.
    template <typename Account>
    void check(TestAccount<Account> &account)
    {
        // Taken before the start: a quick check could otherwise be counted already, and the wait
        // would be for one finish too many.
        const int before = events.finished();
        account.startQuery(GlobalSettings::currentCheckOptions());
        ASSERT_TRUE(events.waitFinished(before + 1));
        // The worker may still be inside the check when QueryFinished arrives, so its leaving is
        // polled separately.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (account.isInCheck() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(account.isInCheck());
    }

    static QList<Mail *> mailsOf(BasePropertyServer &account)
    {
        QList<Mail *> mails;
        MailList &list = account.getMailList();
        for (int i = 0; i < list.count(); ++i)
            mails << list.get(unsigned(i));
        return mails;
    }

    static QStringList uidsOf(BasePropertyServer &account)
    {
        QStringList uids;
        for (const Mail *mail : mailsOf(account))
            uids << mail->getUid();
        return uids;
    }

    static QStringList queryLog(BasePropertyServer &account)
    {
        QStringList lines;
        account.getQueryLog().copyTo(lines);
        return lines;
    }

    // The mail's file in the cache exists.
    bool isCached(const Mail *mail) const
    {
        const QString path = MailStore::getFilePath(dataFolder(), mail);
        return !path.isEmpty() && QFile::exists(path);
    }
    QString dataFolder() const { return m_folder.filePath(QStringLiteral("data/")); }

    GlobalSettings settings{false};
    AccountEvents events;

private:
    QTemporaryDir m_folder;
    // Declared after m_folder because its initializer calls dataFolder(), which reads m_folder; it
    // is also destroyed first, before the temporary folder is deleted.
    MailStore::Cache m_cache{dataFolder()};
};
