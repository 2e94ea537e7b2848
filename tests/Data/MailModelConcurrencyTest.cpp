/*
 * Runs the mail list, the mails, the garbage collector and the server list on several threads at
 * once. Workers change or read the data while the main thread removes mails, swaps their texts out
 * and handles posted events. A removed mail travels from the list's handler as a posted message to
 * the main thread, then into the collector, and is freed on the main thread once no registered
 * user is left. Worker threads mostly keep counts or results in variables that the main thread
 * checks after joining them.
 */
#include "Accounts/GarbageCollector.h"
#include "Accounts/Servers.h"
#include "MailModelTestSupport.h"
#include "Platform/MainThreadReceiver.h"
#include "RecordingListView.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <barrier>
#include <chrono>
#include <functional>
#include <new>
#include <thread>
#include <vector>

namespace {

// The application core's two handlers in small: post to the main thread.
void postEvents(BasePropertyServer &account, MainThreadReceiver &receiver)
{
    account.setCallbacks(
        [&receiver](BasePropertyServer *server, ServerEvent event) {
            return receiver.postMessage(WindowMessage::ServerEvent, static_cast<quintptr>(event),
                                        reinterpret_cast<qintptr>(server));
        },
        [&receiver](Mail *mail, MailEvent event) {
            return receiver.postMessage(WindowMessage::MailEvent, static_cast<quintptr>(event),
                                        reinterpret_cast<qintptr>(mail));
        });
}

} // namespace

TEST(MailModelConcurrency, WorkerFillsTheListWhileTheMainThreadReadsAndRemoves)
{
    MainThreadReceiver receiver;
    GarbageCollector collector;
    FreeLog freed;
    auto account = std::make_unique<BasePropertyServer>(-1);
    MailList &list = account->getMailList();
    Servers servers;
    servers.append(account.get());
    servers.setCallbacks({}, {});
    postEvents(*account, receiver);

    // The main thread's reactions, checking each posted pointer before use.
    int removedEvents = 0, changedEvents = 0, statusEvents = 0, finishedEvents = 0;
    bool removedMailStillListed = false;
    // A removed mail is not deleted here, because the worker may still hold its pointer; the
    // collector keeps it until the worker has unlocked.
    receiver.setHandler(WindowMessage::MailEvent, [&](quintptr event, qintptr lParam) {
        Mail *mail = reinterpret_cast<Mail *>(lParam);
        if (static_cast<MailEvent>(event) == MailEvent::MailRemoved) {
            removedMailStillListed = removedMailStillListed || list.contains(mail);
            collector.add(mail);
            ++removedEvents;
        } else {
            ++changedEvents;
            // Once found listed, the mail can't be freed while this handler runs: a removal by the
            // worker only posts a message, which waits until the main thread gets to it.
            if (list.contains(mail)) { // otherwise it may be freed already
                EXPECT_EQ(mail->getSubject(), QStringLiteral("subject"));
            }
        }
    });
    receiver.setHandler(WindowMessage::ServerEvent, [&](quintptr event, qintptr lParam) {
        auto *server = reinterpret_cast<BasePropertyServer *>(lParam);
        if (servers.indexOf(server) < 0)
            return;
        if (static_cast<ServerEvent>(event) == ServerEvent::QueryFinished)
            ++finishedEvents;
        else if (server->getStatusText().startsWith(QStringLiteral("round")))
            ++statusEvents;
    });

    constexpr int rounds = 300, perRound = 8;
    std::atomic<bool> workerDone{false};
    std::atomic<int> created{0};
    std::atomic<int> notified{0};
    std::thread worker([&] {
        const GarbageCollector::UserId id = ThreadRegistry::currentId();
        for (int round = 0; round < rounds; ++round) {
            // Taken before any pointer is read from the list. Until the unlock at the end of the
            // round, mails the main thread removes meanwhile stay allocated.
            collector.lock(id);
            account->setStatusText(QStringLiteral("round %1").arg(round));
            list.resetNumbers();
            for (int i = 0; i < list.count(); i += 2) { // the server still lists every second mail
                // The main thread may shorten the list between count and get, so get can return
                // null here.
                if (Mail *mail = list.get(i))
                    mail->setNumber(i + 1);
            }
            for (int k = 0; k < perRound; ++k) {
                Mail *mail = new TrackedMail(account.get(), freed, QString::number(created.fetch_add(1)));
                // A number is needed at once, or removeUnnumbered would take the new mail out in
                // the same round.
                mail->setNumber(1000 + k);
                mail->setSubject(QStringLiteral("subject"));
                list.append(mail);
                account->incrementNewCount();
            }
            if (Mail *mail = list.get(0)) {
                list.notifyChanged(mail);
                ++notified;
            }
            list.removeDeleted();
            list.removeUnnumbered();
            account->fireQueryFinished();
            collector.unlock(id);
        }
        // Set last, so the main thread keeps on interfering until the final round is over.
        workerDone = true;
    });

    while (!workerDone) {
        QCoreApplication::processEvents();
        for (unsigned i = 0; i < static_cast<unsigned>(list.count()); ++i) {
            // The main thread needs no collector lock: mails are freed on this thread alone, and
            // nothing in this loop over the list handles events. Null is still possible, as the
            // worker removes mails too.
            Mail *mail = list.get(i);
            if (!mail)
                continue;
            EXPECT_FALSE(mail->getUid().isEmpty());
            if (i % 3 == 0)
                mail->setState(MailState::Deleted);
        }
        list.removeDeleted();
        list.swapOut();
        (void)account->getNewCount();
    }
    worker.join();

    // Both sides have stopped changing the list, so each mail not counted here must have been
    // removed once, by either thread.
    const int remaining = list.count();
    waitFor(
        [&] { return removedEvents == created - remaining && finishedEvents == rounds && changedEvents == notified; });
    EXPECT_EQ(removedEvents, created - remaining);
    EXPECT_FALSE(removedMailStillListed);
    EXPECT_EQ(finishedEvents, rounds);
    EXPECT_EQ(statusEvents, rounds);
    EXPECT_EQ(changedEvents, notified);
    EXPECT_EQ(account->getNewCount(), rounds * perRound);

    // The id was never locked; the call only makes the collector look at what is pending.
    collector.unlock(0); // nobody registered: what is pending goes now
    EXPECT_EQ(freed.mails, removedEvents);
    // The account's list deletes the mails still in it, which brings the number freed up to the
    // number created.
    account.reset();
    EXPECT_EQ(freed.mails, created.load());
    EXPECT_FALSE(freed.offMainThread);
}

TEST(MailModelConcurrency, PreviewReadersReloadWhileTheMainThreadSwapsOut)
{
    MainThreadReceiver receiver;
    FakeMailCache cache;
    GarbageCollector collector;
    BasePropertyServer account(-1);
    MailList &list = account.getMailList();
    constexpr int mails = 12;
    // 3 readers with 300 reads each make the 900 full reads expected at the end.
    constexpr int readerCount = 3, readsEach = 300;
    const QStringList body{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
    for (int i = 0; i < mails; ++i) {
        Mail *mail = list.createMail();
        mail->setUid(QString::number(i));
        mail->setNumber(i + 1);
        mail->getBody().assign(body);
        mail->setStored(true);
        FakeMailCache::File file;
        file.body = body;
        file.partStart = 1;
        cache.putFile(mail->getUid(), file);
        list.append(mail);
    }
    // Starts with the texts out, so the first read of each mail has to go to the cache.
    list.swapOut();
    // A file takes a while to read: readers of one mail meet in its read-back.
    cache.onLoad = [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); };

    std::atomic<int> started{0}, readersDone{0};
    std::atomic<int> failedReads{0}, emptyReads{0}, partialReads{0}, staleNumbers{0}, fullReads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < readerCount; ++r) {
        readers.emplace_back([&, r] {
            ++started;
            while (started < readerCount) // a start gate: the readers begin together
                std::this_thread::yield();
            for (int n = 0; n < readsEach; ++n) {
                collector.lock(GarbageCollector::previewUser);
                // 7 and 12 have no common factor, so each reader visits the 12 mails once in every
                // 12 reads. Reader 0 begins with 0, 7, 2, 9.
                Mail *mail = list.get(static_cast<unsigned>((n * 7 + r) % mails));
                QStringList lines;
                if (!mail->getPartLines(lines, -1))
                    ++failedReads;
                else if (lines == body)
                    ++fullReads;
                else if (lines.isEmpty())
                    ++emptyReads;
                else
                    ++partialReads;
                (void)mail->getAttachments().getImageType(0);
                // The file holds a number of its own. A read-back may bring in the text but must
                // not replace the live number with it.
                if (mail->getNumber() == FakeMailCache::numberInFile)
                    ++staleNumbers;
                collector.unlock(GarbageCollector::previewUser);
            }
            ++readersDone;
        });
    }
    // Swaps out again and again until the last reader is done, so that reads keep meeting a mail
    // whose text has just gone.
    while (readersDone < readerCount) {
        list.swapOut();
        QCoreApplication::processEvents();
    }
    for (auto &reader : readers)
        reader.join();

    EXPECT_EQ(emptyReads, 0) << "a reader waits for a read-back in progress";
    EXPECT_EQ(partialReads, 0);
    EXPECT_EQ(failedReads, 0);
    EXPECT_EQ(fullReads, readerCount * readsEach) << "every reader sees the whole text";
    EXPECT_EQ(staleNumbers, 0);
    // Shows that the swapping took effect; had the texts stayed in memory, the checks above would
    // prove nothing.
    EXPECT_GT(cache.loads, 0);
    for (int i = 0; i < mails; ++i)
        EXPECT_EQ(list.get(i)->getNumber(), i + 1);
}

namespace {

// Waits up to the limit for the condition; false when it still does not hold.
bool holdUntil(const std::function<bool()> &condition, int limitMs)
{
    // The steady clock is not moved by changes to the system time. The condition is tested before
    // the limit, so one that already holds gives true even with a limit of 0.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A text that no saved mail here has, so a missing file can't be mistaken for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// One reader's read-back is held inside the load while a second reader asks for
// the same swapped-out mail. The second waits for it and gets the whole text; a
// read-back that fails or throws wakes it, and a failure is reported as one.
TEST(MailModelConcurrency, ASecondReaderWaitsForTheReadBackInProgress)
{
    enum class Load { Reads, Fails, Throws };
    enum class Second { PartLines, SaveSource };
    struct Case
    {
        const char *what;
        Load load;
        Second second;
    };
    const Case cases[] = {
        {"part lines beside a read-back", Load::Reads, Second::PartLines},
        {"save beside a read-back", Load::Reads, Second::SaveSource},
        {"part lines beside a failing read-back", Load::Fails, Second::PartLines},
        {"save beside a failing read-back", Load::Fails, Second::SaveSource},
        {"part lines beside a throwing read-back", Load::Throws, Second::PartLines},
    };
    const QList<QByteArray> source{"Subject: hi", QByteArray(), "line one", "line two"};
    const QStringList body{QStringLiteral("line one"), QStringLiteral("line two")};
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        QTemporaryDir dir;
        FakeMailCache cache;
        BasePropertyServer account(-1);
        Mail *mail = account.getMailList().createMail();
        mail->setUid(QStringLiteral("uid"));
        mail->setStored(true);
        account.getMailList().append(mail);
        // Drops the text so that the next access has to load it. The file is put into the cache
        // afterwards, or left out to make the load fail.
        mail->swapOut();
        FakeMailCache::File file;
        file.source = source;
        file.body = body;
        if (test.load != Load::Fails)
            cache.putFile(mail->getUid(), file);

        std::atomic<bool> firstInLoad{false}, secondStarted{false}, secondDone{false};
        // The lambda refers to locals of this pass through the loop; both threads are joined
        // before those go away.
        cache.onLoad = [&] {
            // exchange returns the old value, so exactly one load gets past this line, even if two
            // arrive together.
            if (firstInLoad.exchange(true))
                return; // a later read-back goes through
            // The limit keeps the test from hanging if the second reader never starts.
            holdUntil([&] { return secondStarted.load(); }, 10000);
            // Long enough for the second reader to meet this read-back; it
            // must not come back before the read-back ends.
            holdUntil([&] { return secondDone.load(); }, 300);
            if (test.load == Load::Throws)
                throw std::bad_alloc();
        };

        bool firstRead = false, firstThrew = false;
        std::thread first([&] {
            QStringList lines;
            // An exception leaving a thread's function would end the whole program, so it is
            // caught here and noted for the check after the join.
            try {
                firstRead = mail->getPartLines(lines, -1) && lines == body;
            } catch (const std::bad_alloc &) {
                firstThrew = true;
            }
        });
        // The second reader starts only when the first is known to be inside the load; otherwise
        // it could be the one to begin the read-back.
        ASSERT_TRUE(holdUntil([&] { return firstInLoad.load(); }, 10000));
        bool secondRead = false;
        QStringList secondLines;
        const QString savePath = dir.filePath(QStringLiteral("saved.eml"));
        std::thread second([&] {
            secondStarted = true;
            if (test.second == Second::PartLines)
                secondRead = mail->getPartLines(secondLines, -1);
            else
                secondRead = mail->saveSource(savePath);
            secondDone = true;
        });
        first.join();
        second.join();

        switch (test.load) {
        case Load::Reads:
            EXPECT_TRUE(firstRead);
            EXPECT_TRUE(secondRead);
            if (test.second == Second::PartLines)
                EXPECT_EQ(secondLines, body);
            else
                EXPECT_EQ(fileBytes(savePath), QByteArray("Subject: hi\r\n\r\nline one\r\nline two\r\n"));
            EXPECT_FALSE(mail->isSwappedOut());
            break;
        case Load::Fails:
            EXPECT_FALSE(firstRead);
            EXPECT_FALSE(secondRead) << "a failed read-back is no empty mail";
            // A failed save must not leave a file behind, not even an empty one.
            EXPECT_FALSE(QFile::exists(savePath));
            EXPECT_TRUE(mail->isSwappedOut()) << "the next access tries again";
            break;
        case Load::Throws:
            EXPECT_TRUE(firstThrew);
            // Only the first load throws. The mail is still swapped out after it, so the second
            // reader's own load goes through and succeeds.
            EXPECT_TRUE(secondRead) << "woken, the second reader reads the text back itself";
            EXPECT_EQ(secondLines, body);
            break;
        }
    }
}

TEST(MailModelConcurrency, AnUnlockOnAWorkerFreesLaterOnTheMainThreadMailsFirst)
{
    MainThreadReceiver receiver;
    GarbageCollector collector;
    FreeLog freed;
    auto *account = new TrackedServer(freed);
    // Built before the worker starts, because the account is freed by the time the order is
    // compared.
    const QString accountEntry = QStringLiteral("server:") + QString::number(account->getUniqueId());
    std::thread worker([&] {
        const GarbageCollector::UserId id = ThreadRegistry::currentId();
        collector.lock(id);
        // The server goes in before the mails on purpose: the order checked below shows that mails
        // are freed first all the same.
        collector.addServer(account);
        collector.add(new TrackedMail(nullptr, freed, QStringLiteral("a")));
        collector.add(new TrackedMail(nullptr, freed, QStringLiteral("b")));
        collector.unlock(id);
    });
    worker.join();
    // The unlock on the worker can only ask for the freeing; the main thread has not handled any
    // events since, so both counts must still be zero.
    EXPECT_EQ(freed.mails + freed.servers, 0) << "nothing is freed on the worker";
    waitFor([&] { return freed.servers == 1; });
    EXPECT_EQ(freed.order, (QStringList{QStringLiteral("mail:a"), QStringLiteral("mail:b"), accountEntry}));
    EXPECT_FALSE(freed.offMainThread);
}

TEST(MailModelConcurrency, ChangesFromAnotherThreadReachTheViewOnTheMainThreadOnly)
{
    MainThreadReceiver receiver;
    Servers servers;
    RecordingListView view;
    servers.listview(&view);
    // Drops the calls made while attaching the view, so that only those of the appends are
    // counted.
    view.takeCalls();
    BasePropertyServer a(-1), b(-1), c(-1);

    std::thread([&] {
        servers.append(&a);
        servers.append(&b);
    }).join();
    EXPECT_TRUE(view.calls.isEmpty()) << "queued for the main thread";
    // Each append leads to two calls, a row count and a redraw of its row. Both counts say 2 and
    // not 1, then 2, because both appends were over before the first queued procedure ran.
    waitFor([&] { return view.calls.size() == 4; });
    // Each procedure reads the row count when it runs.
    EXPECT_EQ(view.takeCalls(), (QStringList{QStringLiteral("count 2"), QStringLiteral("redraw 0-0"),
                                             QStringLiteral("count 2"), QStringLiteral("redraw 1-1")}));
    EXPECT_FALSE(view.offMainThread);

    // A view detached before a queued procedure runs is not touched any more.
    std::thread([&] { servers.append(&c); }).join();
    // The append is already queued at this point. Handling events afterwards lets that procedure
    // run and shows that it finds no view to call.
    servers.listview(nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.calls.isEmpty());
    EXPECT_EQ(servers.count(), 3);
}

// A mail's event id is entered in the table when first asked for. Threads that
// ask at once all get the one id, which names the mail until the mail is freed
// and nothing after; ids of mails made at once are never shared.
TEST(MailModelConcurrency, EventIdsAskedOnManyThreadsAtOnceNameTheirMailUntilItIsFreed)
{
    constexpr int threads = 8;
    // Repeated with fresh mails, since each round gives the threads only one chance to ask for a
    // first id together.
    for (int round = 0; round < 50; ++round) {
        std::vector<std::unique_ptr<Mail>> mails(threads);
        // Two slots for each thread, so no two threads write to the same element and the vector
        // needs no lock.
        std::vector<quint64> ids(threads * 2);
        std::barrier start(threads);
        std::vector<std::thread> askers;
        for (int t = 0; t < threads; ++t)
            askers.emplace_back([&, t] {
                mails[std::size_t(t)] = std::make_unique<Mail>(nullptr);
                // Waits until each thread has made its mail. Without it a neighbour's pointer
                // could still be null, and the first requests would not fall together.
                start.arrive_and_wait();
                // Every thread asks for its own mail's id and for its neighbour's.
                ids[std::size_t(2 * t)] = mails[std::size_t(t)]->getEventId();
                ids[std::size_t(2 * t + 1)] = mails[std::size_t((t + 1) % threads)]->getEventId();
            });
        for (std::thread &asker : askers)
            asker.join();
        for (int t = 0; t < threads; ++t) {
            const quint64 id = ids[std::size_t(2 * t)];
            // Mail t was also asked for by the thread before it, which used slot 2t - 1. For t = 0
            // that wraps round to slot 15, the second slot of thread 7; adding 16 first keeps the
            // remainder from going negative.
            ASSERT_EQ(ids[std::size_t((2 * t + 2 * threads - 1) % (2 * threads))], id) << "one mail, two ids";
            ASSERT_EQ(BaseMail::fromEventId(id), mails[std::size_t(t)].get());
            for (int other = 0; other < t; ++other)
                ASSERT_NE(ids[std::size_t(2 * other)], id) << "two mails, one id";
        }
        // The id is copied out before the mail goes. Looking it up afterwards must give null and
        // not the old pointer.
        const quint64 freed = ids[0];
        mails[0].reset();
        ASSERT_EQ(BaseMail::fromEventId(freed), nullptr) << "the id outlived its mail";
    }
}
