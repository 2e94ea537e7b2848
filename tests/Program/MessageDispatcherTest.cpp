/*
 * Drives a MessageDispatcher through its MainThreadReceiver and checks which calls reach a
 * RecordingCore, and in what order. Window messages are posted to the receiver, which hands them
 * to the dispatcher; account and mail events enter through the static post functions instead, from
 * the main thread or a worker. Either way nothing reaches the core until the posted events are run
 * on the main thread, so the tests decide when that happens. The later tests use that gap to free
 * an object between the posting of its event and the delivery.
 */
#include "Mail/Mail.h"
#include "Accounts/ImapServer.h"
#include "Forms/MessageDispatcher.h"
#include "Services/InstanceController.h"
#include "Platform/MainThreadReceiver.h"
#include "Platform/NestedLoops.h"
#include "RecordingCore.h"
#include "support/WaitFor.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

class MessageDispatcherTest : public ::testing::Test
{
protected:
    // Posts and delivers in one step: sendPostedEvents runs what is queued for the receiver before
    // it returns, so a test can check core.calls on the next line without an event loop.
    void deliver(unsigned message, quintptr wParam, qintptr lParam)
    {
        receiver.postMessage(message, wParam, lParam);
        QCoreApplication::sendPostedEvents(&receiver);
    }

    MainThreadReceiver receiver;
    RecordingCore core;
    // Declared last because it is built from the two members above; it is also destroyed before
    // them.
    MessageDispatcher dispatcher{receiver, core};
};

TEST_F(MessageDispatcherTest, InstanceCommandsShowOrQuit)
{
    // 2 and -1 stand for commands without a case of their own: they show the main window, and only
    // Quit quits.
    const std::pair<qintptr, const char *> cases[] = {
        {InstanceController::ShowMainWindow, "showMainWindow"},
        {InstanceController::Quit, "quit(terminate)"},
        {2, "showMainWindow"},
        {-1, "showMainWindow"},
    };
    for (const auto &[command, call] : cases) {
        core.calls.clear();
        deliver(WindowMessage::InstanceCommand, 0, command);
        EXPECT_EQ(core.calls, QStringList{call}) << command;
    }
}

TEST_F(MessageDispatcherTest, HotKeysOutsideTheSixActionsDoNothing)
{
    // The ids 0, 3 and 5 reach the core; 6 is the first one past the range, and the largest value
    // must not slip through as a negative number.
    for (quintptr id : {quintptr(0), quintptr(3), quintptr(5), quintptr(6), quintptr(786), ~quintptr(0)})
        deliver(WindowMessage::HotKey, id, 0);
    EXPECT_EQ(core.calls, (QStringList{"hotKey 0", "hotKey 3", "hotKey 5"}));
}

TEST_F(MessageDispatcherTest, TheSessionManagersSaveRequestSavesAndOnlyTheRealEndEndsTheProgram)
{
    // wParam tells the two apart: 0 only saves, 1 ends the session, with no second saveSettings
    // from the dispatcher.
    deliver(WindowMessage::EndSession, 0, 0);
    EXPECT_EQ(core.calls, QStringList{"saveSettings"});
    deliver(WindowMessage::EndSession, 1, 0);
    EXPECT_EQ(core.calls, (QStringList{"saveSettings", "endSession"}));
}

TEST_F(MessageDispatcherTest, CommandsDuringTheLoadWaitForItsEndAndTheFirstQuitStopsIt)
{
    int stops = 0;
    dispatcher.holdCommands([&] { ++stops; });
    deliver(WindowMessage::InstanceCommand, 0, InstanceController::ShowMainWindow);
    deliver(WindowMessage::EndSession, 0, 0);
    // Neither a show nor a save request stops the load; they just wait.
    EXPECT_EQ(stops, 0);
    EXPECT_FALSE(dispatcher.isQuitHeld());
    deliver(WindowMessage::InstanceCommand, 0, InstanceController::Quit);
    deliver(WindowMessage::EndSession, 1, 0);
    EXPECT_TRUE(core.calls.isEmpty());
    // Quit and the session's end both ask for the stop, but the callback runs once.
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(dispatcher.isQuitHeld());

    dispatcher.releaseCommands();
    // Held commands are replayed in the order they came, those after the quit included.
    EXPECT_EQ(core.calls, (QStringList{"showMainWindow", "saveSettings", "quit(terminate)", "endSession"}));
    deliver(WindowMessage::InstanceCommand, 0, InstanceController::ShowMainWindow);
    // Four replayed calls and this one, which is no longer held.
    EXPECT_EQ(core.calls.size(), 5);
    EXPECT_EQ(stops, 1);
}

// The windows come before the mails: from then on a "show" needs no wait.
TEST_F(MessageDispatcherTest, OnceTheWindowsAreUpAShowDuringTheLoadIsServedAtOnceAndAQuitStillStopsIt)
{
    int stops = 0;
    dispatcher.holdCommands([&] { ++stops; });
    deliver(WindowMessage::InstanceCommand, 0, InstanceController::ShowMainWindow);
    EXPECT_TRUE(core.calls.isEmpty());
    dispatcher.windowsReady();
    EXPECT_EQ(core.calls, QStringList{"showMainWindow"});
    deliver(WindowMessage::InstanceCommand, 0, InstanceController::ShowMainWindow);
    deliver(WindowMessage::EndSession, 0, 0);
    // Still two calls: the windows being up frees the shows, while the save request waits for the
    // load's end.
    EXPECT_EQ(core.calls, (QStringList{"showMainWindow", "showMainWindow"}));
    deliver(WindowMessage::InstanceCommand, 0, InstanceController::Quit);
    EXPECT_EQ(stops, 1);
    // Nothing shows on the way out.
    deliver(WindowMessage::InstanceCommand, 0, InstanceController::ShowMainWindow);
    EXPECT_EQ(core.calls.size(), 2);

    dispatcher.releaseCommands();
    // The show that came after the quit is dropped, not held: no third showMainWindow follows.
    EXPECT_EQ(core.calls, (QStringList{"showMainWindow", "showMainWindow", "saveSettings", "quit(terminate)"}));
}

// A modal dialog's loop below the session's end is ended first; the program
// ends only once it has returned.
TEST_F(MessageDispatcherTest, TheSessionsEndEndsANestedLoopAndWaitsForItToReturn)
{
    QEventLoop loop;
    bool endedByTheSession = false;
    {
        const NestedLoops::Scope scope([&] {
            endedByTheSession = true;
            loop.quit();
        });
        // Posted, not delivered, so that it is handled inside exec(); a quit() before exec() would
        // have no effect and the loop would run until the timer.
        receiver.postMessage(WindowMessage::EndSession, 1, 0);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit); // a failing test still ends
        loop.exec();
        // Tells the session's end from the timer, which would also end the loop.
        EXPECT_TRUE(endedByTheSession);
        EXPECT_TRUE(core.calls.isEmpty()) << "the program ended inside the dialog's loop";
    }
    // The scope has closed by now; endSession comes from a later pass through the event queue.
    EXPECT_TRUE(waitFor([&] { return !core.calls.isEmpty(); }, 5000));
    EXPECT_EQ(core.calls, QStringList{"endSession"});
}

TEST_F(MessageDispatcherTest, EventsPostedFromAWorkerArriveWithTheirObjects)
{
    auto account = std::make_unique<ImapServer>(0, nullptr, nullptr);
    Mail *mail = account->getMailList().createMail();
    account->getMailList().append(mail);
    std::thread worker([&] {
        EXPECT_TRUE(MessageDispatcher::postServerEvent(account.get(), ServerEvent::QueryFinished));
        EXPECT_TRUE(MessageDispatcher::postMailEvent(mail, MailEvent::MailChanged));
    });
    // The main thread is blocked here and runs no events, so posting must not wait for the
    // delivery.
    worker.join();
    ASSERT_TRUE(waitFor([&] { return core.calls.size() == 2; }));
    EXPECT_EQ(core.calls, (QStringList{"server 1", "mail 0"}));
    EXPECT_EQ(core.lastAccount, account.get());
    EXPECT_EQ(core.lastMail, mail);
}

TEST_F(MessageDispatcherTest, EventsOfFreedObjectsAreDroppedEvenWhenANewOneTookTheAddress)
{
    auto account = std::make_unique<ImapServer>(0, nullptr, nullptr);
    Mail *mail = account->getMailList().createMail();
    account->getMailList().append(mail);
    MessageDispatcher::postServerEvent(account.get(), ServerEvent::ServerChanged);
    MessageDispatcher::postMailEvent(mail, MailEvent::MailChanged);
    // Kept only to be compared in the failure message, never dereferenced; the test must hold
    // whether or not the address is reused.
    const void *oldAddress = account.get();
    account.reset(); // frees its mails too
    // A new account, quite possibly at the old address, with a mail of its own.
    auto successor = std::make_unique<ImapServer>(0, nullptr, nullptr);
    Mail *newMail = successor->getMailList().createMail();
    successor->getMailList().append(newMail);
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_TRUE(core.calls.isEmpty()) << "address reused: " << (oldAddress == successor.get());

    // The successor's own events still arrive.
    MessageDispatcher::postServerEvent(successor.get(), ServerEvent::ServerChanged);
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(core.calls, QStringList{"server 0"});
    EXPECT_EQ(core.lastAccount, successor.get());
}

TEST_F(MessageDispatcherTest, EventIdsAreNeverReused)
{
    // Starting at 0 also requires the first id to be above 0.
    quint64 previous = 0;
    for (int i = 0; i < 3; ++i) {
        auto account = std::make_unique<ImapServer>(0, nullptr, nullptr);
        EXPECT_GT(account->getEventId(), previous);
        previous = account->getEventId();
        EXPECT_EQ(BasePropertyServer::fromEventId(previous), account.get());
        account.reset();
        // The lookup by id gives null once the account is gone, which is how a late event can be
        // told from one for a living object.
        EXPECT_EQ(BasePropertyServer::fromEventId(previous), nullptr);
    }
}

TEST_F(MessageDispatcherTest, ARemovedMailGoesToTheCore)
{
    auto account = std::make_unique<ImapServer>(0, nullptr, nullptr);
    Mail *mail = account->getMailList().createMail();
    // Read before the delivery, since the mail is freed there and the pointer must not be used
    // afterwards.
    const quint64 id = mail->getEventId();
    MessageDispatcher::postMailEvent(mail, MailEvent::MailRemoved); // not in a list: removed
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(core.calls, QStringList{"mail 1"});
    EXPECT_EQ(BaseMail::fromEventId(id), nullptr); // the recording core freed it
}

} // namespace
