/*
 * Runs the keyboard LED and the full-screen probe against a real X server, with an X11Client as
 * the other program. LED tests switch Scroll Lock and read it back, each putting it out at the
 * start since the state belongs to the server and outlasts a test. The probe tests play window
 * manager: they create windows with state atoms, name one as active on the root window and ask the
 * probe.
 */
#include "X11Client.h"

#include "Forms/Desktop/X11FullScreenProbe.h"
#include "Forms/Desktop/X11KeyboardLed.h"

#include <gtest/gtest.h>

namespace {

constexpr xcb_keysym_t ShiftL = 0xffe1;

TEST(X11KeyboardLedTest, SwitchesOnlyWhenTheStateChanges)
{
    X11Client client;
    ASSERT_TRUE(client.ok());
    X11KeyboardLed led(client.connection);
    // The result is ignored because the starting state is unknown: it is true only if the LED was
    // on. The assertion after it settles the starting point.
    led.setScrollLockLed(false);
    ASSERT_FALSE(led.isScrollLockLedOn());
    EXPECT_TRUE(led.setScrollLockLed(true));
    EXPECT_TRUE(led.isScrollLockLedOn());
    // The return value tells whether something was switched, not whether the LED is now as wished.
    EXPECT_FALSE(led.setScrollLockLed(true)); // already on
    EXPECT_TRUE(led.isScrollLockLedOn());
    EXPECT_TRUE(led.setScrollLockLed(false));
    EXPECT_FALSE(led.isScrollLockLedOn());
    EXPECT_FALSE(led.setScrollLockLed(false)); // already off
}

TEST(X11KeyboardLedTest, HeldKeyLeavesTheLedAlone)
{
    X11Client client;
    ASSERT_TRUE(client.ok());
    X11KeyboardLed led(client.connection);
    led.setScrollLockLed(false);
    // Pressed through XTEST, the key is down for the whole server, so it counts as held by a user.
    // The sync makes sure of that before the LED is tried.
    client.key(client.keycode(ShiftL), true);
    client.sync();
    EXPECT_FALSE(led.setScrollLockLed(true));
    EXPECT_FALSE(led.isScrollLockLedOn());
    // The release must come even in a test about held keys: a key left down would block the LED in
    // the tests after this one.
    client.key(client.keycode(ShiftL), false);
    client.sync();
    EXPECT_TRUE(led.setScrollLockLed(true));
    led.setScrollLockLed(false);
}

TEST(X11KeyboardLedTest, TheApplicationsConnectionSwitchesTheLed)
{
    auto led = X11KeyboardLed::forApplication();
    led->setScrollLockLed(false);
    EXPECT_TRUE(led->setScrollLockLed(true));
    // A second connection sees the LED lit, so the change reached the server and is not just
    // remembered in led.
    X11Client observer;
    EXPECT_TRUE(X11KeyboardLed(observer.connection).isScrollLockLedOn());
    EXPECT_TRUE(led->setScrollLockLed(false));
}

// Windows and root properties as a window manager would set them.
class FullScreenProbeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(client.ok());
        fullScreen = client.atom("_NET_WM_STATE_FULLSCREEN");
        maximized = client.atom("_NET_WM_STATE_MAXIMIZED_VERT");
        desktopType = client.atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    }
    // The active window is a property of the root window and would outlive this test's client,
    // leaving the next test with a stale id.
    void TearDown() override { client.clearActiveWindow(); }

    xcb_window_t createWindow(std::vector<xcb_atom_t> states, std::vector<xcb_atom_t> types = {})
    {
        return client.createWindow(states, types);
    }

    void makeActive(xcb_window_t window) { client.setActiveWindow(window); }

    // Builds a new probe for each question, so nothing can be carried over from an earlier answer.
    bool probe() { return X11FullScreenProbe(client.connection, client.root).isFullScreenInFront(); }

    X11Client client;
    xcb_atom_t fullScreen = 0, maximized = 0, desktopType = 0;
};

TEST_F(FullScreenProbeTest, ActiveFullScreenWindowHolds)
{
    // Full screen is second in the list, so the probe has to look through all states and not just
    // the first.
    makeActive(createWindow({maximized, fullScreen}));
    EXPECT_TRUE(probe());
    EXPECT_TRUE(X11FullScreenProbe::forApplication()->isFullScreenInFront());
}

TEST_F(FullScreenProbeTest, EveryUnclearOrOrdinaryCaseSaysNo)
{
    // Exists from the start without being active: a full-screen window somewhere behind must not
    // count.
    const xcb_window_t fullScreenWindow = createWindow({fullScreen});
    EXPECT_FALSE(probe()) << "no active window at all (no window manager)";
    makeActive(XCB_WINDOW_NONE);
    EXPECT_FALSE(probe()) << "active window none";
    makeActive(createWindow({}));
    EXPECT_FALSE(probe()) << "active window without state";
    makeActive(createWindow({maximized}));
    EXPECT_FALSE(probe()) << "maximised, not full screen";
    // Desktop windows cover the screen all the time, so their type outweighs the full-screen
    // state.
    makeActive(createWindow({fullScreen}, {desktopType}));
    EXPECT_FALSE(probe()) << "the desktop";
    const xcb_window_t gone = createWindow({fullScreen});
    xcb_destroy_window(client.connection, gone);
    // The property still names the destroyed window, so reading its state ends in an X error,
    // which has to count as no.
    makeActive(gone);
    EXPECT_FALSE(probe()) << "active window already destroyed";
    // Shows that the refusals above came from their cases and not from a probe that says no to
    // everything.
    makeActive(fullScreenWindow);
    EXPECT_TRUE(probe()) << "and the full-screen one still holds";
}

} // namespace
