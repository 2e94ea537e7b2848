// The tray icon in a real notification area (trayer on Xvfb) and its balloons
// through a notification server on a private session bus.
#include "FakeNotificationServer.h"

#include "Forms/Core/MainController.h"
#include "Forms/Core/TrayIcon.h"
#include "Forms/Core/TrayMenu.h"
#include "Forms/Desktop/DBusBalloons.h"
#include "Platform/MainThreadReceiver.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "support/FakeLinks.h"
#include "support/WaitFor.h"
#include "support/XdgFixture.h"

#include <QDBusConnection>
#include <QMenu>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Gives each name a connection of its own, so that server and client meet over the bus like two
// programs. Qt keeps it under that name until disconnectFromBus() is called with it.
QDBusConnection connectionNamed(const QString &name)
{
    return QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), name);
}

// Runs a tray host for the length of one test. The core is a local of the test body, so it is gone
// before TearDown() removes the settings and ends the host.
class TrayHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        trayer.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top")});
        ASSERT_TRUE(trayer.waitForStarted());
        // A started process does not yet own the notification area, so wait until Qt sees it.
        ASSERT_TRUE(waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
        settings = std::make_unique<GlobalSettings>(false);
        mainWindow.on.showMainWindow = [this] { ++mainWindowShown; };
    }
    void TearDown() override
    {
        settings.reset();
        trayer.terminate();
        trayer.waitForFinished();
    }

    // Declared first, so it is in place before the settings are created and outlives them.
    XdgFixture xdg;
    QProcess trayer;
    std::unique_ptr<GlobalSettings> settings;
    int mainWindowShown = 0;
    FakeMainWindow mainWindow;
    FakePreview preview;
};

TEST_F(TrayHost, TheIconSitsInTheTrayWithItsMenuAndToolTip)
{
    settings->getCommon()->setTrayDoubleClick(1);
    // The null entries leave out balloons, sound and the full-screen test, which this test does
    // not need.
    MainController core({nullptr, nullptr, nullptr, nullptr, {}, true});
    FakeNotify notify;
    FakeInformation information;
    FakeDialogs dialogs;
    // Must come before the tick, which opens the main window through this link.
    core.link({notify, information, dialogs, mainWindow, preview});
    core.createTrayIcon();
    core.timer();
    ASSERT_NE(core.getTrayIcon(), nullptr);
    QSystemTrayIcon &tray = core.getTrayIcon()->systemTrayIcon();
    // Embedding takes a while and is done by the host; the icon has a width only once it has a
    // place there.
    ASSERT_TRUE(waitFor([&] { return tray.geometry().width() > 0; })) << "the tray host embedded no icon";
    EXPECT_EQ(tray.contextMenu(), core.getTrayMenu());
    EXPECT_EQ(TrayMenu::defaultItem(*core.getTrayMenu()), QStringLiteral("TrayQueryAllServers"));
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Velmorant: no mail"));
    EXPECT_EQ(mainWindowShown, 1); // no account: the main window opens on the first tick

    // The tray host goes and comes back: the icon returns.
    trayer.terminate();
    // The same QProcess is started again below, which works only after the old process has ended.
    trayer.waitForFinished();
    trayer.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top")});
    ASSERT_TRUE(trayer.waitForStarted());
    // Neither a tick nor createTrayIcon() is called in between: the icon has to find the new host
    // by itself.
    EXPECT_TRUE(waitFor([&] { return tray.geometry().width() > 0 && tray.isVisible(); }));
}

TEST_F(TrayHost, ABalloonReachesTheNotificationServerEscapedAndItsClickRunsTheAction)
{
    QDBusConnection serverConnection = connectionNamed(QStringLiteral("tray-fake-server"));
    ASSERT_TRUE(serverConnection.isConnected());
    FakeNotificationServer server(serverConnection);
    // The server must own the service name before the first balloon is sent to it.
    ASSERT_TRUE(server.registerOnBus());
    {
        // Declared before the core, which holds a pointer to it, and inside this block, so that
        // both are gone before the connections are closed.
        DBusBalloons balloons(connectionNamed(QStringLiteral("tray-client")), QStringLiteral("Velmorant 2"));
        // Value 1 opens the main window, which the counter at the end of the block picks up.
        settings->getCommon()->setTrayBalloonClick(1);
        MainController core({nullptr, &balloons, nullptr, nullptr, {}, true});
        FakeNotify notify;
        FakeInformation information;
        FakeDialogs dialogs;
        core.link({notify, information, dialogs, mainWindow, preview});
        core.createTrayIcon();
        ASSERT_TRUE(core.showBalloon(QStringLiteral("New mail"), QStringLiteral("<b>Offer</b> & more")));
        // The server sees the call before the client has its answer. Waiting for the id as well
        // makes sure the next balloon knows which one to replace.
        ASSERT_TRUE(waitFor([&] { return server.notifications.size() == 1 && balloons.currentId() != 0; }));
        const auto &first = server.notifications.front();
        EXPECT_EQ(first.summary, QStringLiteral("New mail"));
        // Notification bodies may carry markup, so the text is escaped: "<b>" is sent as
        // "&lt;b&gt;" and "&" as "&amp;".
        EXPECT_EQ(first.body, QStringLiteral("&lt;b&gt;Offer&lt;/b&gt; &amp; more"));
        EXPECT_TRUE(first.actions.contains(QStringLiteral("default")));

        ASSERT_TRUE(core.showBalloon(QStringLiteral("New mail"), QStringLiteral("second")));
        ASSERT_TRUE(waitFor([&] { return server.notifications.size() == 2; }));
        EXPECT_EQ(server.notifications.back().replacesId, balloons.currentId()) << "the new balloon replaces the old";

        // Plays the user's click on the balloon. The id must be that of the balloon now shown, and
        // it keeps its unsigned type because the signal's signature requires it.
        server.emitSignal(QStringLiteral("ActionInvoked"),
                          {QVariant::fromValue(balloons.currentId()), QStringLiteral("default")});
        // No tick has run in this test, so the first tick's opening of the window cannot be what
        // is counted.
        EXPECT_TRUE(waitFor([&] { return mainWindowShown == 1; }));
    }
    // The name is given up while the connection is still open, then both connections are closed by
    // name.
    serverConnection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-fake-server"));
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-client"));
}

// The program starts before any notification area exists (a desktop without
// one, or a tray host that starts later).
class NoTrayHostYet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The host of an earlier test may take a moment to disappear, and with it still there the
        // start would take the other path.
        ASSERT_TRUE(waitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); })) << "a tray host is still there";
        settings = std::make_unique<GlobalSettings>(false);
        // The setting asks for a hidden window, so a "show" can only come from the missing tray.
        settings->getCommon()->setShowVelmorantWindowOnStartup(false);
        mainWindow.on.showMainWindow = [this] { calls.append(QStringLiteral("show")); };
        mainWindow.on.hideMainWindow = [this] { calls.append(QStringLiteral("hide")); };
    }
    void TearDown() override
    {
        // The test starts the host itself, so after an early failure there may be no process to
        // end.
        if (trayer.state() != QProcess::NotRunning) {
            trayer.terminate();
            trayer.waitForFinished();
        }
        settings.reset();
    }

    XdgFixture xdg;
    QProcess trayer;
    std::unique_ptr<GlobalSettings> settings;
    MainThreadReceiver hiddenWindow;
    QStringList calls;
    FakeMainWindow mainWindow;
    FakePreview preview;
};

TEST_F(NoTrayHostYet, TheMainWindowOpensAtStartAndTheIconDocksWhenATrayComes)
{
    MainController core({nullptr, nullptr, nullptr, nullptr, {}, true});
    FakeNotify notify;
    FakeInformation information;
    FakeDialogs dialogs;
    core.link({notify, information, dialogs, mainWindow, preview});
    core.start(hiddenWindow);
    EXPECT_EQ(calls, QStringList{QStringLiteral("show")}) << "the main window is the only way in";
    // The icon is created even without a tray and waits for one.
    ASSERT_NE(core.getTrayIcon(), nullptr);

    // Comes after start(), so the icon already exists when the host appears and must dock without
    // being created again.
    trayer.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top")});
    ASSERT_TRUE(trayer.waitForStarted());
    QSystemTrayIcon &tray = core.getTrayIcon()->systemTrayIcon();
    EXPECT_TRUE(waitFor([&] { return tray.geometry().width() > 0; })) << "the icon did not dock in the new tray";
    core.stop();
}

TEST_F(TrayHost, WithATrayTheMainWindowStaysHiddenAtStartAsTheSettingSays)
{
    QStringList calls;
    // Replaces the counter from SetUp(), because here the kind and number of calls matter.
    mainWindow.on.showMainWindow = [&] { calls.append(QStringLiteral("show")); };
    mainWindow.on.hideMainWindow = [&] { calls.append(QStringLiteral("hide")); };
    settings->getCommon()->setShowVelmorantWindowOnStartup(false);
    MainThreadReceiver hiddenWindow;
    MainController core({nullptr, nullptr, nullptr, nullptr, {}, true});
    FakeNotify notify;
    FakeInformation information;
    FakeDialogs dialogs;
    core.link({notify, information, dialogs, mainWindow, preview});
    core.start(hiddenWindow);
    // The same setting as in the test without a tray, with the opposite result: one "hide" and no
    // "show", since the icon offers a way in.
    EXPECT_EQ(calls, QStringList{QStringLiteral("hide")});
    core.stop();
}

} // namespace
