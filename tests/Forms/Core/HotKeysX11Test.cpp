// The core's hot keys on a real X server: grabbed by the X11 grabber from the
// settings at start, typed by another X client through XTEST, and run by the
// core after the hidden window's message.
#include "X11Client.h"

#include "Accounts/Pop3Server.h"
#include "Accounts/Servers.h"
#include "Forms/Core/MainController.h"
#include "Forms/MessageDispatcher.h"
#include "Forms/Desktop/HotKeyWord.h"
#include "Forms/Desktop/X11HotKeys.h"
#include "Platform/MainThreadReceiver.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "Settings/UiHooks.h"
#include "support/FakeUi.h"
#include "support/FakeLinks.h"
#include "support/WaitFor.h"
#include "support/XdgFixture.h"

#include <QCoreApplication>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

constexpr xcb_keysym_t ControlL = 0xffe3;
constexpr xcb_keysym_t AltL = 0xffe9;
constexpr xcb_keysym_t ShiftL = 0xffe1;
// The same letters appear in two numberings: these keysyms are for the X client that types and
// grabs, the codes below for the hot key settings.
constexpr xcb_keysym_t KeysymK = 0x6b, KeysymJ = 0x6a, KeysymM = 0x6d;
// Combined with a letter code by OR, as in CtrlAlt | VkK, to form the word stored in the settings.
constexpr quint16 CtrlAlt = HotKeyWord::CtrlFlag | HotKeyWord::AltFlag;
constexpr quint16 VkK = 0x4B, VkJ = 0x4A, VkM = 0x4D;

int idOf(HotKeyAction action) { return static_cast<int>(action); }

class CoreHotKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fails at once when the X client is not usable, instead of letting each later wait run
        // into its time limit.
        ASSERT_TRUE(client.ok());
        ASSERT_TRUE(silentServer.listen(QHostAddress::LocalHost));
        settings = std::make_unique<GlobalSettings>(ui, false);
        mainWindow.on.showMainWindow = [this] { ++mainWindowShown; };
        hotKeys = X11HotKeys::forApplication();
        ASSERT_TRUE(hotKeys);
        // Qt passes native X events to the filter, which is how a grabbed key reaches the grabber.
        // The next line sends it on to the hidden window, from where the dispatcher takes it to
        // the core.
        QCoreApplication::instance()->installNativeEventFilter(hotKeys.get());
        MessageDispatcher::routeHotKeys(*hotKeys, hiddenWindow);
    }
    void TearDown() override
    {
        // SetUp may have failed before a core was started. Otherwise the order is the reverse of
        // the construction: the dispatcher refers to the core and the core to the grabber, so each
        // goes before what it uses.
        if (core)
            core->stop();
        dispatcher.reset();
        core.reset();
        QCoreApplication::instance()->removeNativeEventFilter(hotKeys.get());
        hotKeys.reset();
        settings.reset();
    }

    // Starts the core as the program does: it grabs the configured keys.
    MainController &startCore()
    {
        // The keys must be in the settings by now, since start() registers what it finds there.
        core = std::make_unique<MainController>(
            MainController::Facilities{hotKeys.get(), nullptr, nullptr, nullptr, {}, false});
        core->link({notify, information, dialogs, mainWindow, preview});
        // In place before start(), so that a key pressed right after its grab already finds its
        // way to the core.
        dispatcher = std::make_unique<MessageDispatcher>(hiddenWindow, *core);
        core->start(hiddenWindow);
        return *core;
    }

    // Manual mode leaves the hot key as the cause of a check. The server accepts the connection
    // without answering, so the check stays visible as busy.
    Pop3Server *addManualAccount()
    {
        auto *account = new Pop3Server(0, ServerEventHandler(), MailEventHandler());
        account->setDescription(QStringLiteral("Manual"));
        account->setMode(QueryMode::Manual);
        account->setLogin(QStringLiteral("127.0.0.1"), QStringLiteral("user"), QStringLiteral("secret"));
        account->setPort(silentServer.serverPort());
        settings->getServers()->append(account);
        return account;
    }

    // Once the grab is in place, another client cannot grab the combination.
    bool waitUntilGrabbed(xcb_keysym_t keysym, uint16_t modifiers)
    {
        const xcb_keycode_t code = client.keycode(keysym);
        return waitFor(
            [&] {
                // Tries the grab itself and gives it back when it succeeds, as keeping it would
                // lock the core out of its own key.
                const bool free = client.grabKey(code, modifiers);
                if (free)
                    client.ungrabKey(code, modifiers);
                return !free;
            },
            5000);
    }

    XdgFixture xdg;
    X11Client client;
    QTcpServer silentServer;
    FakeUi ui;
    std::unique_ptr<GlobalSettings> settings;
    std::unique_ptr<X11HotKeys> hotKeys;
    MainThreadReceiver hiddenWindow;
    FakeNotify notify;
    FakeInformation information;
    FakeDialogs dialogs;
    FakeMainWindow mainWindow;
    FakePreview preview;
    std::unique_ptr<MainController> core;
    std::unique_ptr<MessageDispatcher> dispatcher;
    int mainWindowShown = 0;
};

TEST_F(CoreHotKeys, TypedKeysRunTheirActions)
{
    SettingsCommon *common = settings->getCommon();
    common->setHotKey(idOf(HotKeyAction::QueryAll), CtrlAlt | VkK);
    common->setHotKey(idOf(HotKeyAction::ShowMainWindow), CtrlAlt | VkJ);
    Pop3Server *account = addManualAccount();
    startCore();
    ASSERT_TRUE(waitUntilGrabbed(KeysymK, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    ASSERT_TRUE(waitUntilGrabbed(KeysymJ, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    // Starting may itself show the main window, so the test counts from here and not from 0.
    const int shownAtStart = mainWindowShown;
    ASSERT_FALSE(account->isBusy());

    client.type({ControlL, AltL}, client.keycode(KeysymK));
    EXPECT_TRUE(waitFor([&] { return account->isBusy(); }, 5000)) << "query all did not start the check";
    // The first key must run its own action and not the other one as well.
    EXPECT_EQ(mainWindowShown, shownAtStart);

    client.type({ControlL, AltL}, client.keycode(KeysymJ));
    EXPECT_TRUE(waitFor([&] { return mainWindowShown == shownAtStart + 1; }, 5000));
    // The silent server would never end the check, so the test does it before the core is taken
    // down.
    account->abortQuery(true);
}

TEST_F(CoreHotKeys, AKeyHeldByAnotherProgramStaysConfiguredAndDoesNothing)
{
    const xcb_keycode_t code = client.keycode(KeysymM);
    const uint16_t modifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL;
    // Grabbed before the core starts, so its registration of this key at start is the one that
    // fails.
    ASSERT_TRUE(client.grabKey(code, modifiers));
    SettingsCommon *common = settings->getCommon();
    const quint16 taken = HotKeyWord::ShiftFlag | HotKeyWord::CtrlFlag | VkM;
    common->setHotKey(idOf(HotKeyAction::ShowMainWindow), taken);
    common->setHotKey(idOf(HotKeyAction::QueryAll), CtrlAlt | VkK);
    Pop3Server *account = addManualAccount();
    startCore();
    // Once the second key is grabbed, the refusal of the first is shown not to have stopped the
    // registration of the others.
    ASSERT_TRUE(waitUntilGrabbed(KeysymK, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    EXPECT_EQ(common->getHotKey(idOf(HotKeyAction::ShowMainWindow)), taken);
    const int shownAtStart = mainWindowShown;

    ASSERT_FALSE(account->isBusy());
    // The other program gets the key; the next key the core owns still works.
    client.type({ShiftL, ControlL}, code);
    client.type({ControlL, AltL}, client.keycode(KeysymK));
    ASSERT_TRUE(waitFor([&] { return account->isBusy(); }, 5000));
    // The taken key was typed before the working one. When the check has begun, an action for the
    // earlier key would have had its turn too, so the unchanged count means that it did nothing.
    EXPECT_EQ(mainWindowShown, shownAtStart);
    client.ungrabKey(code, modifiers);
    account->abortQuery(true);
}

TEST_F(CoreHotKeys, ANewKeyThatAnotherProgramHoldsLeavesTheOldKeyWorking)
{
    QStringList boxes;
    ui.onMessage = [&](const QString &text, unsigned, int) {
        boxes.append(text);
        return MessageCodes::ResultOk;
    };
    SettingsCommon *common = settings->getCommon();
    const quint16 old = CtrlAlt | VkK;
    common->setHotKey(idOf(HotKeyAction::QueryAll), old);
    Pop3Server *account = addManualAccount();
    MainController &core = startCore();
    ASSERT_TRUE(waitUntilGrabbed(KeysymK, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));

    const xcb_keycode_t code = client.keycode(KeysymM);
    const uint16_t modifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL;
    // Grabbed only after the core has its old key, so the failure hits the change and not the
    // start.
    ASSERT_TRUE(client.grabKey(code, modifiers));
    const quint16 taken = HotKeyWord::ShiftFlag | HotKeyWord::CtrlFlag | VkM;
    EXPECT_FALSE(core.registerHotKey(idOf(HotKeyAction::QueryAll), taken, QStringLiteral("Query all servers")));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Cannot register hot key for 'Query all servers'!")});
    // The setting keeps the old word, and the next two steps show that the grab and the action
    // behind it survived as well.
    EXPECT_EQ(common->getHotKey(idOf(HotKeyAction::QueryAll)), old);
    ASSERT_TRUE(waitUntilGrabbed(KeysymK, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1)) << "the old key was let go";
    client.type({ControlL, AltL}, client.keycode(KeysymK));
    EXPECT_TRUE(waitFor([&] { return account->isBusy(); }, 5000)) << "the old key does nothing";
    client.ungrabKey(code, modifiers);
    account->abortQuery(true);
}

} // namespace
