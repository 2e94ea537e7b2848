// The program is terminating from the first test on: the flag is one-way, so
// these tests have a process of their own.
#include "Mail/Mail.h"
#include "Accounts/ImapServer.h"
#include "Forms/MessageDispatcher.h"
#include "Forms/ShellCore.h"
#include "Platform/MainThreadReceiver.h"
#include "RecordingCore.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "support/XdgFixture.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Has to run before the tests below: it needs the flag still unset, and their SetUp sets it for
// the rest of the process. Shuffling the tests would break it.
TEST(Terminating, QuitSavesClosesAndEndsTheLoopOnce)
{
    XdgFixture xdg;
    GlobalSettings settings(false);
    settings.getCommon()->setShowBalloonTips(false); // a change the save must write
    ShellCore core;
    int ended = 0;
    core.terminateHandler = [&] { ++ended; };
    ASSERT_FALSE(GlobalSettings::isTerminating());

    core.quit(true);
    EXPECT_TRUE(GlobalSettings::isTerminating());
    EXPECT_TRUE(settings.isClosed());
    EXPECT_FALSE(settings.isModified());
    EXPECT_EQ(ended, 1);
    // The file is read back from disk, because a cleared modified state alone would not show that
    // the change was written.
    QFile hive(xdg.path("config/Kestrovan/Velmorant/settings.reg"));
    ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
    const QByteArray written = hive.readAll();
    EXPECT_TRUE(QString::fromUtf8(written).contains(QStringLiteral("\"ShowBalloonTips\"=\"0\"")));

    // Further requests to end must do nothing more: after a second quit and a session end the
    // handler's count is still 1.
    core.quit(true);
    core.endSession();
    EXPECT_EQ(ended, 1);
}

class TerminatingDispatch : public ::testing::Test
{
protected:
    // Set for each test, so that one picked out by a filter also runs in the terminating state.
    void SetUp() override { GlobalSettings::setTerminating(); }

    // The dispatcher is built from the receiver and the core, so both are declared before it and
    // outlive it.
    MainThreadReceiver receiver;
    RecordingCore core;
    MessageDispatcher dispatcher{receiver, core};
};

TEST_F(TerminatingDispatch, NothingIsPostedOnceTerminating)
{
    auto account = std::make_unique<ImapServer>(0, nullptr, nullptr);
    Mail *mail = account->getMailList().createMail();
    account->getMailList().append(mail);
    EXPECT_FALSE(MessageDispatcher::postServerEvent(account.get(), ServerEvent::QueryFinished));
    EXPECT_FALSE(MessageDispatcher::postMailEvent(mail, MailEvent::MailChanged));
    // Delivers whatever is queued right now; without this an empty call list could just mean that
    // a message was still waiting.
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_TRUE(core.calls.isEmpty());
}

TEST_F(TerminatingDispatch, ARemovedMailThatIsNotPostedIsStillFreed)
{
    auto account = std::make_unique<ImapServer>(0, nullptr, nullptr);
    Mail *mail = account->getMailList().createMail();
    // The id is taken while the mail exists. Afterwards the pointer may not be touched, and
    // looking up the id is the way to see that the mail is gone.
    const quint64 id = mail->getEventId();
    EXPECT_FALSE(MessageDispatcher::postMailEvent(mail, MailEvent::MailRemoved));
    EXPECT_EQ(BaseMail::fromEventId(id), nullptr);
}

TEST_F(TerminatingDispatch, CrossThreadMessagesQueuedBeforeAreDroppedOnArrival)
{
    auto account = std::make_unique<ImapServer>(0, nullptr, nullptr);
    Mail *changed = account->getMailList().createMail();
    account->getMailList().append(changed);
    // Unlike the changed mail, this one is not put in the list, so no list frees it and the
    // dropped message has to.
    Mail *removed = account->getMailList().createMail();
    const quint64 removedId = removed->getEventId();
    // Queued as the worker would have before the flag was set.
    receiver.postMessage(WindowMessage::ServerEvent, 1, qintptr(account->getEventId()));
    // Messages carry the event as a number and the object as an id, not a pointer; the receiving
    // side looks the object up.
    receiver.postMessage(WindowMessage::MailEvent, 0, qintptr(changed->getEventId()));
    receiver.postMessage(WindowMessage::MailEvent, 1, qintptr(removedId));
    receiver.postMessage(WindowMessage::InstanceCommand, 0, 1);
    receiver.postMessage(WindowMessage::InstanceCommand, 0, 0);
    // The first number is the action, so this arrives at the core as "hotKey 3", the one call
    // expected from the six messages.
    receiver.postMessage(WindowMessage::HotKey, 3, 0);
    QCoreApplication::sendPostedEvents(&receiver);
    // Hot keys are still handled; the core decides what they do now.
    EXPECT_EQ(core.calls, QStringList{"hotKey 3"});
    EXPECT_EQ(BaseMail::fromEventId(removedId), nullptr); // freed, not leaked
}

} // namespace
