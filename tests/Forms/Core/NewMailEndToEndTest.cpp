// A mail delivered to the Dovecot peer is announced by the core's next check,
// through the hidden window's dispatch, and leaves the views once it is
// deleted on the server.
#include "Data/MailModelTestSupport.h"
#include "Data/Server/PeerMailbox.h"
#include "Data/Server/Pop3Server.h"
#include "Data/Servers.h"
#include "Forms/Core/MainController.h"
#include "Forms/MessageDispatcher.h"
#include "Forms/WindowLinks.h"
#include "Platform/Desktop/SoundPlayer.h"
#include "Platform/MainThreadReceiver.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "support/TestPeers.h"
#include "support/WaitFor.h"
#include "support/XdgFixture.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

class RecordingSound : public SoundPlayer
{
public:
    void playFile(const QString &path) override { played.append(path); }
    QStringList played;
};

void deleteOnServer(const PeerMailbox &box)
{
    for (const char *folder : {"new", "cur"}) {
        QDir dir(box.maildir + QLatin1Char('/') + QLatin1String(folder));
        for (const QString &file : dir.entryList(QDir::Files))
            dir.remove(file);
    }
}

TEST(NewMailEndToEnd, ADeliveredMailIsAnnouncedAndLeavesTheViewsWhenDeleted)
{
    XdgFixture xdg;
    FakeMailCache cache;
    GlobalSettings settings(false);
    SettingsCommon *common = settings.getCommon();
    common->setPlaySound(true);
    common->setSoundName(QStringLiteral("/sounds/new-mail.wav"));
    common->setPlaySpeaker(true);
    common->setShowDialog(true);
    common->setShowBalloonTips(true);
    common->setShowVelmorant(false);
    common->setShowDetails(false);
    common->setRunProgram(false);
    common->setSuppressNotifications(false);

    QStringList calls;
    QList<Mail *> listed;
    WindowLinks::beep = [&] { calls.append(QStringLiteral("beep")); };
    WindowLinks::showNotify = [&](BaseServer *account) {
        calls.append(QStringLiteral("notify"));
        for (int i = 0; i < account->getMailList().count(); ++i)
            listed.append(account->getMailList().get(unsigned(i)));
    };
    WindowLinks::showNewMailBalloon = [&](BaseServer *account) {
        const Mail *mail = account->getMailList().get(0);
        calls.append(QStringLiteral("balloon ") + (mail ? mail->getSubject() : QString()));
        return true;
    };
    QList<Mail *> removedFromPreview;
    WindowLinks::removeMailFromPreview = [&](Mail *mail) { removedFromPreview.append(mail); };
    WindowLinks::removeMailFromNotify = [&](Mail *mail) { listed.removeAll(mail); };

    const PeerMailbox box = PeerMailbox::create();
    auto *account = new Pop3Server(0, ServerEventHandler(), MailEventHandler());
    account->setDescription(QStringLiteral("Peer"));
    account->setMode(QueryMode::Manual);
    account->setLogin(QStringLiteral("localhost"), box.user, box.password);
    account->setPort(TestPeers::port("POP3_PORT"));
    account->setSecurity(false, false, false, false, false);
    settings.getServers()->append(account);

    RecordingSound sound;
    {
        MainThreadReceiver hiddenWindow;
        MainController core({nullptr, nullptr, &sound, nullptr, {}, false});
        MessageDispatcher dispatcher(hiddenWindow, core);
        core.start(hiddenWindow);

        core.query(account);
        ASSERT_TRUE(waitFor([&] { return !account->isBusy(); }));
        EXPECT_EQ(account->getErrorState(), 0);
        EXPECT_TRUE(calls.isEmpty()) << "an empty mailbox announces nothing";

        box.deliver(1);
        core.query(account);
        ASSERT_TRUE(waitFor([&] { return calls.contains(QStringLiteral("notify")); }));
        ASSERT_TRUE(waitFor([&] { return !account->isBusy(); }));
        EXPECT_EQ(calls, (QStringList{QStringLiteral("beep"), QStringLiteral("notify"),
                                      QStringLiteral("balloon Plain ASCII message #0")}));
        EXPECT_EQ(sound.played, QStringList{QStringLiteral("/sounds/new-mail.wav")});
        EXPECT_EQ(listed.size(), 1);
        EXPECT_FALSE(common->getMailsRead());

        deleteOnServer(box);
        core.query(account);
        ASSERT_TRUE(waitFor([&] { return listed.isEmpty() && !account->isBusy(); }));
        EXPECT_EQ(account->getMailList().count(), 0);
        EXPECT_EQ(removedFromPreview.size(), 1) << "the preview drops the removed mail too";
        EXPECT_EQ(calls.count(QStringLiteral("notify")), 1) << "a check without new mail announces nothing";
        QCoreApplication::sendPostedEvents();
    }
    WindowLinks::beep = nullptr;
    WindowLinks::showNotify = nullptr;
    WindowLinks::showNewMailBalloon = nullptr;
    WindowLinks::removeMailFromPreview = nullptr;
    WindowLinks::removeMailFromNotify = nullptr;
}

} // namespace
