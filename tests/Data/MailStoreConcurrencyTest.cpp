#include "Accounts/MailStore.h"
#include "Mail/Mailparser.h"
#include "Mail/CacheWriter.h"
#include "Mail/SaveBatch.h"
#include "Accounts/Servers.h"
#include "MailStoreTestSupport.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

const QByteArray otherMessage = "From: Carl <carl@example.org>\r\n"
                                "Subject: Minutes\r\n"
                                "\r\n"
                                "Attached are the minutes of Monday.\r\n";

// Mails "0", "1", ... of the account, of two messages in turn.
std::vector<std::unique_ptr<Mail>> numberedMails(BasePropertyServer &account, int count)
{
    std::vector<std::unique_ptr<Mail>> mails;
    for (int i = 0; i < count; ++i)
        mails.push_back(makeMail(account, QString::number(i), i % 2 ? lunchMessage() : otherMessage));
    return mails;
}

} // namespace

// The worker saves a mail again and again (a whole retrieval each time), the
// main thread rewrites its flags and preview threads load it: no load ever
// meets half a file, so none finds it damaged and deletes it.
TEST(MailStoreConcurrency, SavesFlagUpdatesAndLoadsNeverMeetHalfAFile)
{
    QTemporaryDir root;
    const QString dataFolder = root.filePath(QStringLiteral("data"));
    BasePropertyServer account{-1};
    const QString uid = QStringLiteral("c");
    auto saved = makeMail(account, uid);
    ASSERT_TRUE(MailStore::save(dataFolder, saved.get()));
    const QList<QByteArray> versions[] = {linesOf(saved->getSource()),
                                          linesOf(makeMail(account, uid, otherMessage)->getSource())};

    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<int> loads{0};
    std::atomic<int> failedWrites{0};

    std::thread saver([&] {
        for (int i = 0; i < 200; ++i) {
            saved->getSource().assign(versions[i % 2]);
            saved->setStored(false);
            if (!MailStore::save(dataFolder, saved.get()))
                ++failedWrites;
        }
    });
    std::thread flagger([&] {
        auto flags = makeMail(account, uid);
        flags->setStored(true);
        while (!stop) {
            flags->setRead(!flags->isRead());
            if (!MailStore::updateFlags(dataFolder, flags.get()))
                ++failedWrites;
        }
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                std::unique_ptr<Mail> mail(account.getMailList().createMail());
                mail->setUid(uid);
                const bool ok = MailStore::loadMail(dataFolder, mail.get());
                const QList<QByteArray> source = linesOf(mail->getSource());
                if (!ok || (source != versions[0] && source != versions[1]))
                    ++wrong;
                ++loads;
            }
        });
    }
    saver.join();
    stop = true;
    flagger.join();
    for (std::thread &reader : readers)
        reader.join();

    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(failedWrites, 0);
    EXPECT_GT(loads, 0);
    std::unique_ptr<Mail> last(account.getMailList().createMail());
    last->setUid(uid);
    EXPECT_TRUE(MailStore::loadMail(dataFolder, last.get()));
    EXPECT_EQ(linesOf(last->getSource()), versions[1]);
    EXPECT_EQ(everythingBelow(MailStore::getServerFolder(dataFolder, &account)), QStringList{uid});
}

// The account's mailbox was recreated: the worker drops the cached mails and
// saves the new message that took one's unique id, while a preview thread
// still stores the old mail's read mark and the main thread deletes its file.
// Neither reaches the new message's file.
TEST(MailStoreConcurrency, ADroppedMailNeverTouchesTheFileOfTheMessageThatTookItsId)
{
    QTemporaryDir root;
    const QString dataFolder = root.filePath(QStringLiteral("data"));
    BasePropertyServer account{-1};
    const QString uid = QStringLiteral("1");
    for (int round = 0; round < 50; ++round) {
        auto old = makeMail(account, uid);
        ASSERT_TRUE(MailStore::save(dataFolder, old.get()));
        auto newer = makeMail(account, uid, otherMessage);

        std::atomic<int> waiting{3};
        std::atomic<bool> saved{false};
        const auto gate = [&waiting] {
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
        };
        // Bounded: each goes on a little past the new file's save.
        std::thread flagger([&] {
            gate();
            for (int i = 0; i < 2000 && !(saved && i > 200); ++i) {
                old->setRead(i % 2 == 0);
                MailStore::updateFlags(dataFolder, old.get());
            }
        });
        std::thread deleter([&] {
            gate();
            for (int i = 0; i < 2000 && !(saved && i > 200); ++i)
                MailStore::deleteFile(dataFolder, old.get());
        });
        gate();
        EXPECT_TRUE(MailStore::dropMails(dataFolder, &account, {old.get()}));
        EXPECT_TRUE(MailStore::save(dataFolder, newer.get()));
        saved = true;
        flagger.join();
        deleter.join();

        std::unique_ptr<Mail> back(account.getMailList().createMail());
        back->setUid(uid);
        ASSERT_TRUE(MailStore::loadMail(dataFolder, back.get())) << "round " << round;
        EXPECT_EQ(linesOf(back->getSource()), linesOf(newer->getSource())) << "round " << round;
        EXPECT_FALSE(back->isRead()) << "round " << round << ": the old mail's read mark landed in the new file";
        EXPECT_EQ(MailStore::getFilePath(dataFolder, old.get()), QString());
        if (HasFailure())
            break;
    }
}

// Windows read a swapped-out mail on several threads while the main thread
// swaps it out again and stores its read mark.
TEST(MailStoreConcurrency, ASwappedOutMailIsReadBackOnManyThreads)
{
    QTemporaryDir root;
    MailStore::Cache cache(root.filePath(QStringLiteral("data")));
    MailCache::install(&cache);
    BasePropertyServer account{-1};
    auto mail = makeMail(account, QStringLiteral("m"));
    MailParser().parse(mail.get());
    ASSERT_TRUE(mail->isStored());
    const QStringList body = linesOf(mail->getBody());
    ASSERT_FALSE(body.isEmpty());

    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int r = 0; r < 3; ++r) {
        threads.emplace_back([&] {
            while (!stop) {
                QStringList lines;
                mail->getPartLines(lines, -1);
                // A thread that meets another's reload sees the text as it is.
                if (!lines.isEmpty() && lines != body)
                    ++wrong;
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; !stop; ++i) {
            mail->setRead(i % 2 == 0);
            if (!mail->saveFlags())
                ++wrong;
        }
    });
    for (int i = 0; i < 300; ++i)
        mail->swapOut();
    stop = true;
    for (std::thread &thread : threads)
        thread.join();

    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(linesOf(mail->getBody()), body);
    MailCache::install(nullptr);
}

// Accounts large enough to be loaded in slices on several threads: every
// account gets all its mails, in file-name order, with its sums; damaged
// files in any slice are dropped and deleted.
TEST(MailStoreConcurrency, ParallelLoadKeepsFileOrderPerAccount)
{
    QTemporaryDir root;
    const QString dataFolder = root.filePath(QStringLiteral("data"));
    const int counts[] = {700, 1, 300};
    std::vector<std::unique_ptr<BasePropertyServer>> owned;
    Servers accounts;
    for (int a = 0; a < 3; ++a) {
        owned.push_back(std::make_unique<BasePropertyServer>(-1));
        accounts.append(owned.back().get());
        for (int i = 0; i < counts[a]; ++i) {
            auto mail = makeMail(*owned.back(), QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0')),
                                 i % 2 ? lunchMessage() : otherMessage);
            mail->setSize(i + 1);
            ASSERT_TRUE(MailStore::save(dataFolder, mail.get()));
        }
    }
    // A damaged file in the first account's third slice.
    const QString folder = MailStore::getServerFolder(dataFolder, owned[0].get());
    QFile damaged(folder + QStringLiteral("/m0600"));
    ASSERT_TRUE(damaged.resize(40));

    EXPECT_TRUE(MailStore::loadAll(dataFolder, accounts));

    for (int a = 0; a < 3; ++a) {
        MailList &list = owned[a]->getMailList();
        const int expected = counts[a] - (a == 0 ? 1 : 0);
        ASSERT_EQ(list.count(), expected);
        qint64 total = 0;
        int previous = -1;
        for (int i = 0; i < expected; ++i) {
            Mail *mail = list.get(unsigned(i));
            const int n = mail->getUid().mid(1).toInt();
            EXPECT_GT(n, previous) << "file-name order";
            previous = n;
            EXPECT_TRUE(mail->isSwappedOut());
            EXPECT_EQ(mail->getSubject(), n % 2 ? QStringLiteral("Lunch") : QStringLiteral("Minutes"));
            total += n + 1;
        }
        EXPECT_EQ(owned[a]->getMailboxSize(), total);
    }
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/m0600")));
}

// A stop asked for before the load ends it before the first mail: no list
// fills and the files stay.
TEST(MailStoreConcurrency, AStoppedLoadFillsNoListAndKeepsTheFiles)
{
    QTemporaryDir root;
    const QString dataFolder = root.filePath(QStringLiteral("data"));
    BasePropertyServer account{-1};
    Servers accounts;
    accounts.append(&account);
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(MailStore::save(dataFolder, makeMail(account, QString::number(i)).get()));
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(MailStore::loadAll(dataFolder, accounts, &stop));
    EXPECT_EQ(account.getMailList().count(), 0);
    EXPECT_EQ(QDir(MailStore::getServerFolder(dataFolder, &account)).entryList(QDir::Files).size(), 300);
}

// Saves in a batch are written by the cache's writer threads: a mail is stored
// (and swapped out when asked) only once its file is in place, and a mark
// changed while the file was being written reaches the file.
TEST(MailStoreConcurrency, BatchedSavesMarkMailsStoredOnlyWithTheirFileInPlace)
{
    QTemporaryDir folder;
    const QString dataFolder = folder.path() + u'/';
    BasePropertyServer account{7};
    MailStore::Cache cache(dataFolder);
    MailCache::install(&cache);
    std::vector<std::unique_ptr<Mail>> mails;
    {
        SaveBatch batch;
        for (int i = 0; i < 50; ++i) {
            mails.push_back(makeMail(account, QString::number(i), i % 2 ? lunchMessage() : otherMessage));
            Mail *mail = mails.back().get();
            MailParser().parse(mail); // saves through the batch
            batch.swapOutWhenStored(mail);
            if (!mail->isStored()) {
                EXPECT_FALSE(mail->isSwappedOut()) << "text dropped before its file is in place";
                mail->setRead(true); // while the file is written with the mark unset
            }
            batch.settle(false);
            if (mail->isStored()) {
                EXPECT_TRUE(QFile::exists(MailStore::getFilePath(dataFolder, mail)));
            }
        }
    } // the batch waits for the rest
    for (const auto &mail : mails) {
        EXPECT_TRUE(mail->isStored());
        EXPECT_TRUE(mail->isSwappedOut());
        Mail back(&account);
        back.setUid(mail->getUid());
        ASSERT_TRUE(MailStore::loadMail(dataFolder, &back));
        EXPECT_EQ(back.isRead(), mail->isRead()) << mail->getUid().toStdString();
        EXPECT_EQ(linesOf(back.getSource()), linesOf(mail->getSource()));
    }
    MailCache::install(nullptr);
}

// One account's saves spread over four writer threads while another thread
// deletes every third mail as soon as it is queued: a deleted mail's file never
// comes back, whichever writer holds its save, and every other file is whole.
TEST(MailStoreConcurrency, SavesOnManyWritersNeverBringBackADeletedFile)
{
    QTemporaryDir folder;
    const QString dataFolder = folder.path() + u'/';
    BasePropertyServer account{7};
    const std::vector<std::unique_ptr<Mail>> mails = numberedMails(account, 300);
    CacheWriter writer(4);
    std::atomic<int> queued{0};
    std::atomic<int> failedDeletions{0};
    // Joined however the test ends: a failed assertion below returns early, and
    // the stop then asked for ends the wait for saves that will not be queued.
    std::jthread deleter([&](const std::stop_token &stop) {
        for (int i = 0; i < int(mails.size()); i += 3) {
            for (int spin = 0; queued.load() <= i && spin < 10000000; ++spin) {
                if (stop.stop_requested())
                    return;
                std::this_thread::yield();
            }
            if (!MailStore::deleteFile(dataFolder, mails[std::size_t(i)].get()))
                ++failedDeletions;
        }
    });
    {
        SaveBatch batch;
        for (const auto &mail : mails) {
            ASSERT_TRUE(MailStore::queueSave(dataFolder, mail.get(), writer));
            ++queued;
        }
        deleter.join();
    } // the batch waits for every save
    EXPECT_EQ(failedDeletions, 0);
    for (int i = 0; i < int(mails.size()); ++i) {
        Mail *mail = mails[std::size_t(i)].get();
        const bool kept = i % 3 != 0;
        ASSERT_EQ(QFile::exists(MailStore::getFilePath(dataFolder, mail)), kept)
            << i << (kept ? ": not written" : ": the deleted file came back");
        if (!kept)
            continue;
        Mail back(&account);
        back.setUid(mail->getUid());
        ASSERT_TRUE(MailStore::loadMail(dataFolder, &back)) << i;
        EXPECT_EQ(linesOf(back.getSource()), linesOf(mail->getSource())) << i;
    }
    EXPECT_EQ(everythingBelow(MailStore::getServerFolder(dataFolder, &account)).size(), 200);
}

// No writer thread can be started (a limit on the process's threads): the
// batch's saves are written on the fetching thread instead of being dropped.
TEST(MailStoreConcurrency, SavesAreWrittenWhereTheyAreMadeWhenNoWriterCanStart)
{
    QTemporaryDir folder;
    const QString dataFolder = folder.path() + u'/';
    BasePropertyServer account{7};
    const std::vector<std::unique_ptr<Mail>> mails = numberedMails(account, 40);
    CacheWriter::failThreadStartsForTesting(true);
    const auto restore = qScopeGuard([] { CacheWriter::failThreadStartsForTesting(false); });
    CacheWriter writer(2);
    {
        SaveBatch batch;
        for (const auto &mail : mails)
            ASSERT_TRUE(MailStore::queueSave(dataFolder, mail.get(), writer));
    }
    for (const auto &mail : mails) {
        EXPECT_TRUE(mail->isStored()) << mail->getUid().toStdString();
        Mail back(&account);
        back.setUid(mail->getUid());
        ASSERT_TRUE(MailStore::loadMail(dataFolder, &back)) << mail->getUid().toStdString() << ": never written";
        EXPECT_EQ(linesOf(back.getSource()), linesOf(mail->getSource()));
    }
    // Their entries in the table of queued saves are gone: a deletion finds nothing to cancel.
    EXPECT_TRUE(MailStore::deleteFile(dataFolder, mails.front().get()));
    EXPECT_FALSE(QFile::exists(MailStore::getFilePath(dataFolder, mails.front().get())));
}

// One writer thread runs, the other cannot be started: the jobs of the one
// that cannot start run on the caller, while a later job of a running thread's
// key waits behind that key's earlier one instead of overtaking it (a file's
// second save landing first would leave the older contents in place).
TEST(MailStoreConcurrency, JobsOfAWriterThatCannotStartRunOnTheCallerAndOvertakeNothing)
{
    std::mutex orderMutex;
    std::vector<std::string> order;
    const auto record = [&](const char *what) {
        return [&, what] {
            std::lock_guard guard(orderMutex);
            order.push_back(what);
            return true;
        };
    };
    const auto restore = qScopeGuard([] { CacheWriter::failThreadStartsForTesting(false); });
    std::atomic<bool> release{false};
    {
        CacheWriter writer(2);
        writer.submit(0,
                      [&] {
                          for (int i = 0; i < 10000 && !release; ++i)
                              std::this_thread::sleep_for(std::chrono::milliseconds(1));
                          return record("first of key 0")();
                      },
                      {});
        CacheWriter::failThreadStartsForTesting(true);
        std::vector<CacheWriter::Keyed> jobs;
        jobs.push_back({0, record("second of key 0"), {}});
        jobs.push_back({1, record("key 1"), {}});
        writer.submit(std::move(jobs));
        {
            std::lock_guard guard(orderMutex);
            EXPECT_EQ(order, std::vector<std::string>{"key 1"});
        }
        release = true;
    } // the writer runs what is queued, then joins its thread
    EXPECT_EQ(order, (std::vector<std::string>{"key 1", "first of key 0", "second of key 0"}));
}

// A mail deleted while a save of it still waits on a writer thread:
// the save writes nothing, so the deleted mail does not come back at the next
// start. A save queued after the deletion writes again.
TEST(MailStoreConcurrency, ADeletionCancelsAQueuedSaveOfTheSameFile)
{
    QTemporaryDir folder;
    const QString dataFolder = folder.path() + u'/';
    BasePropertyServer account{7};
    auto kept = makeMail(account, QStringLiteral("kept"));
    auto deleted = makeMail(account, QStringLiteral("deleted"));
    const QString keptPath = MailStore::getFilePath(dataFolder, kept.get());
    const QString deletedPath = MailStore::getFilePath(dataFolder, deleted.get());
    CacheWriter writer(1);
    std::atomic<bool> release{false};
    {
        SaveBatch batch;
        // The writer's thread is still busy with an earlier job.
        writer.submit(0,
                      [&release] {
                          for (int i = 0; i < 10000 && !release; ++i)
                              std::this_thread::sleep_for(std::chrono::milliseconds(1));
                          return true;
                      },
                      {});
        ASSERT_TRUE(MailStore::queueSave(dataFolder, kept.get(), writer));
        ASSERT_TRUE(MailStore::queueSave(dataFolder, deleted.get(), writer));
        EXPECT_TRUE(MailStore::deleteFile(dataFolder, deleted.get()));
        release = true;
    } // the batch waits for both saves
    EXPECT_TRUE(QFile::exists(keptPath));
    EXPECT_FALSE(QFile::exists(deletedPath)) << "the queued save brought the deleted file back";

    {
        SaveBatch batch;
        ASSERT_TRUE(MailStore::queueSave(dataFolder, deleted.get(), writer));
    }
    EXPECT_TRUE(QFile::exists(deletedPath));
    EXPECT_TRUE(MailStore::deleteFile(dataFolder, deleted.get()));
    EXPECT_FALSE(QFile::exists(deletedPath));
}

// An allocation failing on a load thread fails that account's load alone: the
// process goes on, the other accounts load whole, the failure shows on the
// account, and no file is deleted.
TEST(MailStoreConcurrency, AFailureOnALoadThreadFailsOnlyItsAccount)
{
    QTemporaryDir root;
    const QString dataFolder = root.filePath(QStringLiteral("data"));
    constexpr int perAccount = 600;
    std::vector<std::unique_ptr<BasePropertyServer>> owned;
    Servers accounts;
    for (int a = 0; a < 3; ++a) {
        owned.push_back(std::make_unique<BasePropertyServer>(-1));
        accounts.append(owned.back().get());
        for (int i = 0; i < perAccount; ++i)
            ASSERT_TRUE(MailStore::save(
                dataFolder, makeMail(*owned.back(), QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0'))).get()));
    }
    BasePropertyServer *const failing = owned[1].get();
    const QString failingFile = MailStore::getServerFolder(dataFolder, failing) + QStringLiteral("/m0300");
    MailStore::setLoadFaultForTesting([failingFile](const QString &path) {
        if (path == failingFile)
            throw std::bad_alloc();
    });
    const auto noFault = qScopeGuard([] { MailStore::setLoadFaultForTesting({}); });

    std::vector<MailStore::LoadedAccount> handed;
    EXPECT_TRUE(loadHandedOver(dataFolder, accounts, handed));

    ASSERT_EQ(handed.size(), 3u);
    for (MailStore::LoadedAccount &loaded : handed) {
        if (loaded.account == failing) {
            EXPECT_FALSE(loaded.failure.isEmpty());
            EXPECT_TRUE(loaded.mails.empty());
        } else {
            EXPECT_TRUE(loaded.failure.isEmpty());
            EXPECT_EQ(loaded.mails.size(), std::size_t(perAccount));
        }
        MailStore::fill(loaded);
    }
    EXPECT_EQ(failing->getErrorState(), -1);
    EXPECT_TRUE(failing->getStatusText().contains(QStringLiteral("could not be loaded")))
        << failing->getStatusText().toStdString();
    QStringList log;
    failing->getQueryLog().copyTo(log);
    EXPECT_TRUE(log.join(u'\n').contains(QStringLiteral("could not be loaded")));
    EXPECT_EQ(failing->getMailList().count(), 0);
    EXPECT_EQ(owned[0]->getMailList().count(), perAccount);
    EXPECT_EQ(owned[2]->getErrorState(), 0);
    for (const auto &account : owned)
        EXPECT_EQ(QDir(MailStore::getServerFolder(dataFolder, account.get())).entryList(QDir::Files).size(),
                  perAccount);
}
