/*
 * Checks that work handed over by other threads runs on the receiver's thread, here the main
 * thread of the test. Posted messages and queued calls run later, so the tests wait for their
 * effect; synchronize blocks its caller until the call has run.
 */
#include "Platform/MainThreadReceiver.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(MainThreadReceiver, MessagesFromManyThreadsArriveOnTheMainThreadInOrderPerSender)
{
    MainThreadReceiver receiver;
    EXPECT_EQ(MainThreadReceiver::instance(), &receiver);
    constexpr int senders = 4, perSender = 200;
    std::vector<std::vector<qintptr>> received(senders);
    bool allOnMainThread = true;
    int total = 0;
    // wParam carries the sender's index and lParam its running number. The plain variables need no
    // lock as long as the handler runs on the main thread alone, which the test checks as well.
    receiver.setHandler(WindowMessage::MailEvent, [&](quintptr wParam, qintptr lParam) {
        allOnMainThread = allOnMainThread && QThread::currentThread() == receiver.thread();
        received[wParam].push_back(lParam);
        ++total;
    });

    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s)
        threads.emplace_back([&, s] {
            for (int i = 0; i < perSender; ++i)
                receiver.postMessage(WindowMessage::MailEvent, s, i);
        });
    // The main thread is blocked in these joins, so posting must not wait for delivery: 4 * 200 =
    // 800 messages are outstanding before the wait begins.
    for (auto &t : threads)
        t.join();
    waitFor([&] { return total == senders * perSender; });

    ASSERT_EQ(total, senders * perSender);
    EXPECT_TRUE(allOnMainThread);
    for (const auto &list : received)
        for (int i = 0; i < perSender; ++i)
            ASSERT_EQ(list[i], i) << "messages of one sender must stay in order";
}

TEST(MainThreadReceiver, MessagesWithoutHandlerAreDropped)
{
    MainThreadReceiver receiver;
    int calls = 0;
    receiver.setHandler(WindowMessage::ServerEvent, [&](quintptr, qintptr) { ++calls; });
    // Posted first, so by the time the ServerEvent is handled this message has already had its
    // turn.
    receiver.postMessage(WindowMessage::SpamSession, 1, 2);
    receiver.postMessage(WindowMessage::ServerEvent, 0, 0);
    waitFor([&] { return calls == 1; });
    EXPECT_EQ(calls, 1);
}

TEST(MainThreadReceiver, SynchronizeWaitsForTheMainThreadAndQueueDoesNot)
{
    MainThreadReceiver receiver;
    int value = 0;
    bool queuedRan = false;
    std::thread worker([&] {
        receiver.synchronize([&] { value = 42; });
        // After synchronize returns the call has run: no extra wait needed.
        value += 1;
        receiver.queue([&] { queuedRan = true; });
    });
    // The wait has to come before the join: the worker sits in synchronize until the main thread
    // runs its call, and joining first would leave both waiting for each other.
    waitFor([&] { return queuedRan; });
    worker.join();
    EXPECT_EQ(value, 43);
    EXPECT_TRUE(queuedRan);

    bool direct = false;
    receiver.synchronize([&] { direct = true; }); // on the main thread: runs at once
    EXPECT_TRUE(direct);
}
