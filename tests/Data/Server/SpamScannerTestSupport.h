#pragma once

#include "Mail/Mail.h"
#include "Mail/MailCache.h"
#include "Accounts/MailList.h"
#include "Accounts/SpamCheckServer.h"
#include "Accounts/SpamMessageDispatcher.h"
#include "Accounts/SpamScanner.h"
#include "Accounts/Servers.h"
#include "Platform/ByteText.h"
#include "Platform/MainThreadReceiver.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsSpamList.h"
#include "support/TestPeers.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

inline void processFor(int ms)
{
    waitFor([] { return false; }, ms);
}

// Counts the spam flags written to the cache.
class FlagCountingCache : public MailCache
{
public:
    FlagCountingCache() { MailCache::install(this); }
    ~FlagCountingCache() override { MailCache::install(nullptr); }
    bool save(Mail &) override { return true; }
    bool updateFlags(Mail &mail) override
    {
        if (mail.isSpam())
            ++spamFlagsWritten;
        return true;
    }
    bool deleteFile(Mail &) override { return true; }
    bool loadMail(Mail &) override { return true; }
    std::atomic<int> spamFlagsWritten{0};
};

// One account with what its events tell: the status texts shown, how often the
// end of a check was reported, which mails changed.
class RecordedAccount : public SpamCheckServer
{
public:
    RecordedAccount() : SpamCheckServer(-1)
    {
        setCallbacks(
            [this](BasePropertyServer *, ServerEvent event) {
                std::lock_guard guard(mutex);
                if (event == ServerEvent::QueryFinished)
                    ++queryFinished;
                else
                    statusTexts.append(getStatusText());
                return true;
            },
            [this](Mail *mail, MailEvent event) {
                if (event == MailEvent::MailChanged) {
                    std::lock_guard guard(mutex);
                    changedMails.push_back(mail);
                    return true;
                }
                // What the main window does with a removed mail.
                SpamScanner::cancelMail(mail);
                delete mail;
                return true;
            });
    }

    int queryFinishedCount()
    {
        std::lock_guard guard(mutex);
        return queryFinished;
    }
    QStringList shownStatusTexts()
    {
        std::lock_guard guard(mutex);
        return statusTexts;
    }
    SpamScanner &scanner() { return *getSpamScanner(); }

    // A new mail of this account whose header holds the given Received lines.
    Mail *addMail(const QStringList &receivedLines)
    {
        Mail *mail = getMailList().createMail();
        for (const QString &line : receivedLines)
            mail->getHeader().add(ByteText::narrow(line));
        mail->getHeader().add("Subject: test");
        getMailList().append(mail);
        return mail;
    }

    std::mutex mutex;
    int queryFinished = 0;
    QStringList statusTexts;
    std::vector<Mail *> changedMails;
};

inline QString receivedFrom(const QString &address)
{
    return QStringLiteral("Received: from relay.example (relay.example [%1]) by mx.example").arg(address);
}

inline QStringList logOf(Mail *mail)
{
    QStringList lines;
    mail->getSpamCheckLog().copyTo(lines);
    return lines;
}

// The main window's side of the spam check against the loopback DNS peer.
class SpamScannerTest : public ::testing::Test
{
protected:
    SpamScannerTest()
    {
        SpamScanner::setWindow(&receiver);
        SpamScanner::setServers(&servers);
        SpamScanner::setDnsServers(QStringLiteral("127.0.0.1:") + TestPeers::value("DNS_PORT"));
        SpamScanner::setLookupTimeout(SpamScanner::defaultLookupTimeout);
    }
    ~SpamScannerTest() override
    {
        accounts.clear(); // scanners go while the settings and the window still exist
        SpamScanner::setWindow(nullptr);
        SpamScanner::setServers(nullptr);
        SpamScanner::setLookupTimeout(SpamScanner::defaultLookupTimeout);
    }

    RecordedAccount &addAccount()
    {
        accounts.push_back(std::make_unique<RecordedAccount>());
        servers.append(accounts.back().get());
        accounts.back()->setStatusText(QStringLiteral("Connected"));
        return *accounts.back();
    }

    // Rows of zone, expected answer, option.
    void setBlockLists(const std::vector<std::array<QString, 3>> &rows)
    {
        auto *lists = static_cast<SettingsSpamList *>(global.getSettings()->getSection(Settings::SpamListSection));
        lists->getServerList().clear();
        lists->getResultList().clear();
        lists->getOptionList().clear();
        for (const auto &row : rows) {
            lists->getServerList().append(row[0]);
            lists->getResultList().append(row[1]);
            lists->getOptionList().append(row[2]);
        }
        // As a check started now hands them on (BaseServer::startQuery).
        for (const auto &account : accounts)
            account->setBlockLists(GlobalSettings::currentCheckOptions().blockLists);
    }

    // What an account's worker posts during one check: the session opens, each
    // new mail is handed over, the session closes. The main thread has handled
    // all three kinds of message when this returns.
    void postCheck(RecordedAccount &account, const std::vector<Mail *> &mails)
    {
        // The lists a check takes when it is asked for (BaseServer::startQuery).
        account.setBlockLists(GlobalSettings::currentCheckOptions().blockLists);
        SpamScanner *scanner = &account.scanner();
        std::thread worker([scanner, mails] {
            scanner->postSessionBegin();
            for (Mail *mail : mails)
                scanner->postCheckMail(mail);
            scanner->postSessionEnd();
        });
        worker.join();
        QCoreApplication::sendPostedEvents(&receiver);
    }

    bool waitForQueryFinished(RecordedAccount &account, int count = 1, int ms = 5000)
    {
        return waitFor([&] { return account.queryFinishedCount() >= count; }, ms);
    }

    FlagCountingCache cache;
    MainThreadReceiver receiver;
    SpamMessageDispatcher dispatcher{receiver};
    GlobalSettings global{false};
    Servers servers;
    std::vector<std::unique_ptr<RecordedAccount>> accounts;
};
