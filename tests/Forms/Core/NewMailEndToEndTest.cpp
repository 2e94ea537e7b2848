// A mail delivered to the Dovecot peer is announced by the core's next check
// through the program's own parts: the hidden window's dispatch, the
// notification window, the balloon client talking to a notification server on
// a private session bus, the melody thread, the e-mail program's start and the
// full-screen test on Xvfb. Mails deleted on the server leave the views with
// the next check.
#include "FakeNotificationServer.h"
#include "X11Client.h"

#include "Data/MailModelTestSupport.h"
#include "Data/Server/PeerMailbox.h"
#include "Accounts/Pop3Server.h"
#include "Accounts/Servers.h"
#include "Forms/Core/MainController.h"
#include "Forms/MessageDispatcher.h"
#include "Forms/NewMailRecorders.h"
#include "Forms/Notify/NotifyController.h"
#include "Forms/Notify/TFormNotify.h"
#include "Forms/Desktop/DBusBalloons.h"
#include "Forms/Desktop/X11FullScreenProbe.h"
#include "Platform/MainThreadReceiver.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "support/FakeLinks.h"
#include "support/TestPeers.h"
#include "support/WaitFor.h"
#include "support/XdgFixture.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

const QString SoundFile = QStringLiteral("/sounds/new-mail.wav");

// A connection of its own to the test's session bus, closed after its users.
struct NamedBusConnection
{
    explicit NamedBusConnection(const QString &name)
        : name(name),
          connection(QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), name))
    {}
    ~NamedBusConnection() { QDBusConnection::disconnectFromBus(name); }

    QString name;
    QDBusConnection connection;
};

void deleteOnServer(const PeerMailbox &box)
{
    for (const char *folder : {"new", "cur"}) {
        QDir dir(box.maildir + QLatin1Char('/') + QLatin1String(folder));
        for (const QString &file : dir.entryList(QDir::Files))
            dir.remove(file);
    }
}

class NewMailChain : public ::testing::Test
{
protected:
    NewMailChain()
    {
        auto output = std::make_unique<RecordingMelodyOutput>();
        melody = output.get();
        notify = std::make_unique<NotifyController>(std::move(output), nullptr);
    }

    void SetUp() override
    {
        ASSERT_TRUE(serverBus.connection.isConnected());
        ASSERT_TRUE(server.registerOnBus());
        SettingsCommon *common = settings.getCommon();
        common->setPlaySound(true);
        common->setSoundName(SoundFile);
        common->setPlaySpeaker(true);
        common->setShowDialog(true);
        common->setShowBalloonTips(true);
        common->setShowVelmorant(true);
        common->setShowDetails(true);
        common->setRunProgram(true);
        common->setSuppressNotifications(false);

        account = new Pop3Server(0, ServerEventHandler(), MailEventHandler());
        account->setDescription(QStringLiteral("Peer"));
        account->setMode(QueryMode::Manual);
        account->setLogin(QStringLiteral("localhost"), box.user, box.password);
        account->setPort(TestPeers::port("POP3_PORT"));
        account->setSecurity(false, false, false, false, false);
        ASSERT_TRUE(folder.isValid());
        account->setProgramName(writeMailProgram());
        account->setProgramParameter(QStringLiteral("\"Peer account\""));
        settings.getServers()->append(account);

        // The main window and the preview are other windows: only what reaches them is recorded.
        mainWindow.on.showMainWindow = [this] { otherWindows.append(QStringLiteral("main window")); };
        preview.on.showPreviewForServer = [this](BaseServer *shown) {
            otherWindows.append(QStringLiteral("preview of ") + shown->getDescription());
        };
        preview.on.removeMailFromPreview = [this](Mail *mail) { removedFromPreview.append(mail); };
        core.link({*notify, information, dialogs, mainWindow, preview});
        notify->link({core, preview});
        core.start(hiddenWindow);
        // No tray host on this screen: the start opens the main window, the only way in.
        ASSERT_EQ(otherWindows, QStringList{QStringLiteral("main window")});
        otherWindows.clear();
    }

    void TearDown() override
    {
        // Removed mails still queued go to the collector before the accounts go.
        QCoreApplication::sendPostedEvents();
        serverBus.connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    }

    // The user's e-mail program: notes each start with its argument.
    QString writeMailProgram()
    {
        const QString program = folder.filePath(QStringLiteral("mail-client"));
        QFile script(program);
        if (!script.open(QIODevice::WriteOnly))
            return QString();
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(startLog()).toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return program;
    }

    QString startLog() const { return folder.filePath(QStringLiteral("starts")); }

    // The arguments of the e-mail program's starts so far.
    QStringList programStarts() const
    {
        QFile log(startLog());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    bool programStartedTimes(int count)
    {
        return waitFor([&] { return programStarts().size() >= count; }) && programStarts().size() == count;
    }

    // Delivers count more mails (options as deliver-mail.py takes them) and checks the account.
    void deliverAndCheck(int count, const QStringList &options = {})
    {
        box.deliver(count, QStringList{QStringLiteral("--start"), QString::number(delivered)} + options);
        delivered += count;
        check();
    }

    void check()
    {
        const int before = sound.played.size();
        core.query(account);
        ASSERT_TRUE(waitFor([&] { return !account->isBusy(); }));
        ASSERT_EQ(account->getErrorState(), 0);
        // The sound is the chain's first signal, given in every case.
        if (account->getNewCount() > 0) {
            ASSERT_TRUE(waitFor([&] { return sound.played.size() == before + 1; })) << "the chain did not run";
        }
    }

    // The notification window's rows: label, mails, new mails.
    std::vector<QStringList> rows() const
    {
        std::vector<QStringList> result;
        TFormNotify *form = notify->getNotifyForm();
        if (!form)
            return result;
        QTreeWidget *list = form->getListView();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = list->topLevelItem(i);
            result.push_back({row->text(0), row->text(1), row->text(2)});
        }
        return result;
    }

    bool windowShown() const { return notify->getNotifyForm() && notify->getNotifyForm()->isVisible(); }

    void closeWindow()
    {
        notify->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A balloon call, like every call, is answered in order: once this later
    // call has its answer, the server has seen everything sent before it.
    bool serverHasSeenEverything()
    {
        QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
        QDBusPendingCall answer = clientBus.connection.asyncCall(ping);
        return waitFor([&] { return answer.isFinished(); }) && !answer.isError();
    }

    XdgFixture xdg;
    QTemporaryDir folder;
    FakeMailCache cache;
    GlobalSettings settings{false};
    NamedBusConnection serverBus{QStringLiteral("chain-notification-server")};
    NamedBusConnection clientBus{QStringLiteral("chain-balloon-client")};
    FakeNotificationServer server{serverBus.connection};
    DBusBalloons balloons{clientBus.connection, QStringLiteral("Velmorant 2")};
    std::unique_ptr<X11FullScreenProbe> fullScreen = X11FullScreenProbe::forApplication();
    RecordingSound sound;
    MainThreadReceiver hiddenWindow;
    MainController core{{nullptr, &balloons, &sound, fullScreen.get(), {}, true}};
    MessageDispatcher dispatcher{hiddenWindow, core};
    RecordingMelodyOutput *melody = nullptr;
    std::unique_ptr<NotifyController> notify;
    FakeInformation information;
    FakeDialogs dialogs;
    FakeMainWindow mainWindow;
    FakePreview preview;
    PeerMailbox box = PeerMailbox::create();
    Pop3Server *account = nullptr;
    int delivered = 0;
    QStringList otherWindows;
    QList<Mail *> removedFromPreview;
};

TEST_F(NewMailChain, ADeliveredMailIsAnnouncedByEveryMeansAndLeavesTheWindowWhenDeleted)
{
    ASSERT_NO_FATAL_FAILURE(check());
    EXPECT_TRUE(server.notifications.empty()) << "an empty mailbox announces nothing";
    EXPECT_FALSE(windowShown());
    EXPECT_TRUE(sound.played.isEmpty());
    EXPECT_TRUE(otherWindows.isEmpty());

    // Sender and subject come from outside, with markup in them.
    const QStringList hostile{QStringLiteral("--from"), QStringLiteral("\"Ann & <Bob>\" <ann@example.test>"),
                              QStringLiteral("--subject"), QStringLiteral("Offer <b>50%</b> & more")};
    ASSERT_NO_FATAL_FAILURE(deliverAndCheck(1, hostile));
    ASSERT_TRUE(waitFor([&] { return server.notifications.size() == 1 && balloons.currentId() != 0; }));
    const FakeNotificationServer::Notification first = server.notifications.front();
    EXPECT_EQ(first.appName, QStringLiteral("Velmorant 2"));
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(first.summary, QStringLiteral("1 new mail on 'Peer'."));
    EXPECT_EQ(first.body, QStringLiteral("Ann &amp; &lt;Bob&gt;:  Offer &lt;b&gt;50%&lt;/b&gt; &amp; more #0"));
    EXPECT_TRUE(first.actions.contains(QStringLiteral("default")));
    EXPECT_TRUE(first.hints.contains(QStringLiteral("image-data"))) << "the program's picture";
    EXPECT_TRUE(windowShown());
    EXPECT_EQ(rows(), (std::vector<QStringList>{{QStringLiteral("Peer"), QStringLiteral("1"), QStringLiteral("1")}}));
    EXPECT_EQ(sound.played, QStringList{SoundFile});
    EXPECT_TRUE(melody->waitForMelodies(1));
    EXPECT_FALSE(settings.getCommon()->getMailsRead()) << "the tray animates";
    EXPECT_EQ(otherWindows, (QStringList{QStringLiteral("main window"), QStringLiteral("preview of Peer")}));
    EXPECT_TRUE(programStartedTimes(1));
    EXPECT_EQ(programStarts(), QStringList{QStringLiteral("Peer account")}) << "the account's own e-mail program";

    // The window stays open: the next new mail adds to its row, and its
    // balloon replaces the first one, listing only the mail that is new.
    const QStringList plain{QStringLiteral("--only"), QStringLiteral("0")};
    ASSERT_NO_FATAL_FAILURE(deliverAndCheck(1, plain));
    ASSERT_TRUE(waitFor([&] { return server.notifications.size() == 2; }));
    const FakeNotificationServer::Notification &second = server.notifications.back();
    EXPECT_EQ(second.replacesId, first.answeredId);
    EXPECT_EQ(second.summary, QStringLiteral("1 new mail on 'Peer'."));
    EXPECT_EQ(second.body, QStringLiteral("Test Sender:  Plain ASCII message #1"));
    EXPECT_EQ(rows(), (std::vector<QStringList>{{QStringLiteral("Peer"), QStringLiteral("2"), QStringLiteral("2")}}));
    EXPECT_TRUE(melody->waitForMelodies(2));
    EXPECT_TRUE(programStartedTimes(2));

    deleteOnServer(box);
    ASSERT_NO_FATAL_FAILURE(check());
    EXPECT_EQ(account->getMailList().count(), 0);
    EXPECT_TRUE(waitFor([&] { return removedFromPreview.size() == 2; })) << "the preview drops the removed mails too";
    EXPECT_EQ(rows(), (std::vector<QStringList>{{QStringLiteral("Peer"), QStringLiteral("0"), QStringLiteral("0")}}))
        << "the removed mails have left the window";
    ASSERT_TRUE(serverHasSeenEverything());
    EXPECT_EQ(server.notifications.size(), 2u) << "a check without new mail announces nothing";
    EXPECT_EQ(sound.played.size(), 2);
    EXPECT_EQ(melody->melodyCount(), 2u);
    EXPECT_EQ(otherWindows.size(), 4);
    EXPECT_EQ(programStarts().size(), 2);
}

// A program in front in full screen (as a window manager announces it) keeps
// the windows, the balloon and the e-mail program away while the setting asks
// for it; the sound and the melody come before that test and still play.
TEST_F(NewMailChain, AFullScreenProgramInFrontKeepsAllButSoundAndMelodyAway)
{
    X11Client otherProgram;
    ASSERT_TRUE(otherProgram.ok());
    const xcb_window_t fullScreenWindow = otherProgram.createWindow({otherProgram.atom("_NET_WM_STATE_FULLSCREEN")});
    const xcb_window_t ordinaryWindow = otherProgram.createWindow({otherProgram.atom("_NET_WM_STATE_MAXIMIZED_VERT")});

    struct Step
    {
        const char *what;
        bool suppress;
        xcb_window_t inFront;
        bool announced;
    };
    const Step steps[] = {
        {"setting on, full screen in front", true, fullScreenWindow, false},
        {"setting on, a maximised window in front", true, ordinaryWindow, true},
        {"setting off, full screen in front", false, fullScreenWindow, true},
    };
    size_t announced = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        settings.getCommon()->setSuppressNotifications(step.suppress);
        otherProgram.setActiveWindow(step.inFront);
        ASSERT_NO_FATAL_FAILURE(deliverAndCheck(1));
        EXPECT_TRUE(melody->waitForMelodies(size_t(sound.played.size()))) << "the melody plays in every case";
        if (step.announced) {
            ++announced;
            ASSERT_TRUE(waitFor([&] { return server.notifications.size() == announced; }));
            EXPECT_TRUE(windowShown());
            EXPECT_EQ(rows().size(), 1u);
            EXPECT_TRUE(programStartedTimes(int(announced)));
        } else {
            EXPECT_FALSE(windowShown());
            ASSERT_TRUE(serverHasSeenEverything());
            EXPECT_EQ(server.notifications.size(), announced);
        }
        EXPECT_EQ(size_t(otherWindows.size()), 2 * announced) << "main window and preview";
        closeWindow();
    }
    EXPECT_EQ(sound.played.size(), 3);
    EXPECT_EQ(programStarts().size(), 2) << "the e-mail program started for the announced checks only";
    otherProgram.clearActiveWindow();
}

} // namespace
