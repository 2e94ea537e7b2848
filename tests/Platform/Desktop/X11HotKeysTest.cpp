/*
 * Checks global hot keys against a running X server from two sides: the X11HotKeys under test
 * grabs combinations, while a second client types keys and tries the same grabs. A hot key that
 * fires appends its id to a shared list, and the tests wait on that list because key events arrive
 * asynchronously. A grab that succeeds for the client shows that the program does not hold the
 * combination; a refused one shows that somebody does. Lock keys and the keyboard mapping live in
 * the server and outlast a test, so what a test changes there has to be put back.
 */
#include "WaitUntil.h"
#include "X11Client.h"

#include "Forms/Desktop/HotKeyWord.h"
#include "Forms/Desktop/X11HotKeys.h"

#include <gtest/gtest.h>

namespace {

constexpr xcb_keysym_t ControlL = 0xffe3;
constexpr xcb_keysym_t AltL = 0xffe9;
constexpr xcb_keysym_t ShiftL = 0xffe1;
constexpr xcb_keysym_t NumLock = 0xff7f;
constexpr xcb_keysym_t CapsLock = 0xffe5;
// Not Ctrl+Alt+F1..F12: the server takes those to switch virtual terminals.
constexpr quint16 VkK = 0x4B, VkJ = 0x4A, VkF9 = 0x78, VkM = 0x4D;
// The same four keys again as X keysyms. registerHotKey takes the Vk code inside the hot key word,
// while typing and grabbing as a client start from the keysym, so both lists must name the same
// keys in the same order.
constexpr xcb_keysym_t KeysymK = 0x6b, KeysymJ = 0x6a, KeysymF9 = 0xffc6, KeysymM = 0x6d;

class X11HotKeysTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no body runs without a working
    // client.
    void SetUp() override
    {
        ASSERT_TRUE(client.ok());
        hotKeys = X11HotKeys::forApplication();
        hotKeys->setHandler([this](int id) { fired.push_back(id); });
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so fired would go before hotKeys. Resetting here
        // ends the handler's use of the list while the list still exists.
        hotKeys.reset();
        // Leave the lock keys off for the next test.
        for (xcb_keysym_t lock : {NumLock, CapsLock}) {
            // Typing a lock key toggles it, so it is typed just when it is on; typing it
            // regardless would switch it on for the next test.
            if (lockOn(lock))
                client.type({}, client.keycode(lock));
        }
    }

    // Asks the server itself: the reply to a pointer query carries the current modifier mask. A
    // failed query counts as off.
    bool lockOn(xcb_keysym_t lock)
    {
        xcb_query_pointer_reply_t *pointer =
            xcb_query_pointer_reply(client.connection, xcb_query_pointer(client.connection, client.root), nullptr);
        // NumLock is expected on Mod2, its usual place; any other keysym passed in is taken for
        // CapsLock.
        const uint16_t mask = lock == NumLock ? XCB_MOD_MASK_2 : XCB_MOD_MASK_LOCK;
        const bool on = pointer && (pointer->mask & mask);
        // xcb hands the reply over to the caller to free, and free accepts the null of a failed
        // query.
        std::free(pointer);
        return on;
    }

    // The count is taken before typing, so an earlier firing cannot satisfy the wait. After a
    // time-out the && stops before back(), which must not be called on an empty list.
    bool typeAndWaitFor(const std::vector<xcb_keysym_t> &modifiers, xcb_keysym_t keysym, int id)
    {
        const size_t before = fired.size();
        client.type(modifiers, client.keycode(keysym));
        return waitUntil([&] { return fired.size() > before; }) && fired.back() == id;
    }

    // Our client's grab fails while the program holds the combination.
    bool waitUntilTakenByProgram(xcb_keycode_t code, uint16_t modifiers)
    {
        return waitUntil([&] {
            // A grab that succeeds is undone at once; kept, it would block the very grab being
            // waited for.
            const bool free = client.grabKey(code, modifiers);
            if (free)
                client.ungrabKey(code, modifiers);
            return !free;
        });
    }

    X11Client client;
    std::unique_ptr<X11HotKeys> hotKeys;
    std::vector<int> fired;
};

TEST_F(X11HotKeysTest, GrabbedKeyFiresItsId)
{
    ASSERT_TRUE(hotKeys->registerHotKey(3, HotKeyWord::CtrlFlag | HotKeyWord::AltFlag | VkK));
    ASSERT_TRUE(hotKeys->registerHotKey(4, HotKeyWord::ShiftFlag | HotKeyWord::CtrlFlag | VkM));
    EXPECT_TRUE(typeAndWaitFor({ControlL, AltL}, KeysymK, 3));
    EXPECT_TRUE(typeAndWaitFor({ShiftL, ControlL}, KeysymM, 4));
    // The exact list also shows that neither press had fired twice by then.
    EXPECT_EQ(fired, (std::vector<int>{3, 4}));
}

TEST_F(X11HotKeysTest, KeyFiresWithNumLockAndCapsLockOn)
{
    ASSERT_TRUE(hotKeys->registerHotKey(1, HotKeyWord::CtrlFlag | HotKeyWord::AltFlag | VkK));
    client.type({}, client.keycode(NumLock));
    ASSERT_TRUE(lockOn(NumLock));
    // An X grab matches the exact modifier state. With NumLock on, this press carries Control,
    // Mod1 and Mod2, so a grab of Control and Mod1 alone would miss it.
    EXPECT_TRUE(typeAndWaitFor({ControlL, AltL}, KeysymK, 1));
    client.type({}, client.keycode(CapsLock));
    ASSERT_TRUE(lockOn(CapsLock));
    // Both locks are on now, which takes yet another grab: Control, Mod1, Mod2 and Lock together.
    EXPECT_TRUE(typeAndWaitFor({ControlL, AltL}, KeysymK, 1));
}

TEST_F(X11HotKeysTest, KeyHeldByAnotherClientIsRefusedAndLeftToIt)
{
    const xcb_keycode_t keyJ = client.keycode(KeysymJ);
    const uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    // The client takes just the plain combination, so the variants with lock bits are still free
    // for the program to grab. One refused grab must fail the whole registration.
    ASSERT_TRUE(client.grabKey(keyJ, ctrlAlt));
    EXPECT_FALSE(hotKeys->registerHotKey(2, HotKeyWord::CtrlFlag | HotKeyWord::AltFlag | VkJ));
    // Our partial grabs (the lock variants) were released again.
    EXPECT_TRUE(client.grabKey(keyJ, ctrlAlt | XCB_MOD_MASK_LOCK));
    client.ungrabKey(keyJ, ctrlAlt | XCB_MOD_MASK_LOCK);
    client.ungrabKey(keyJ, ctrlAlt);
    // Id 2 is usable after the refusal, once the client has let go.
    EXPECT_TRUE(hotKeys->registerHotKey(2, HotKeyWord::CtrlFlag | HotKeyWord::AltFlag | VkJ));
    EXPECT_TRUE(typeAndWaitFor({ControlL, AltL}, KeysymJ, 2));
}

TEST_F(X11HotKeysTest, SameCombinationUnderTwoIdsIsRefused)
{
    const quint16 word = HotKeyWord::CtrlFlag | HotKeyWord::AltFlag | VkK;
    ASSERT_TRUE(hotKeys->registerHotKey(0, word));
    // The X server lets a client repeat its own grab without an error, so this refusal needs a
    // check against the combinations already registered under other ids.
    EXPECT_FALSE(hotKeys->registerHotKey(1, word));
    // The same id may take it again, and another key is free.
    EXPECT_TRUE(hotKeys->registerHotKey(0, word));
    // The modifiers are part of the combination: Alt+K and Ctrl+Alt+K are two hot keys on one key
    // code.
    EXPECT_TRUE(hotKeys->registerHotKey(1, HotKeyWord::AltFlag | VkK));
    EXPECT_TRUE(typeAndWaitFor({ControlL, AltL}, KeysymK, 0));
    EXPECT_TRUE(typeAndWaitFor({AltL}, KeysymK, 1));
}

TEST_F(X11HotKeysTest, UnregisteredAndReplacedKeysAreReleased)
{
    const xcb_keycode_t keyK = client.keycode(KeysymK);
    const uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    ASSERT_TRUE(hotKeys->registerHotKey(5, HotKeyWord::CtrlFlag | HotKeyWord::AltFlag | VkK));
    EXPECT_FALSE(client.grabKey(keyK, ctrlAlt));
    // A new key for the id gives the old one back.
    ASSERT_TRUE(hotKeys->registerHotKey(5, HotKeyWord::CtrlFlag | HotKeyWord::AltFlag | VkJ));
    EXPECT_TRUE(client.grabKey(keyK, ctrlAlt));
    client.ungrabKey(keyK, ctrlAlt);
    const xcb_keycode_t keyJ = client.keycode(KeysymJ);
    // Mod2 stands for NumLock being on, so this looks at one of the lock variants instead of the
    // plain grab. The next grab shows that unregistering gives the variant back too.
    EXPECT_FALSE(client.grabKey(keyJ, ctrlAlt | XCB_MOD_MASK_2));
    hotKeys->unregisterHotKey(5);
    EXPECT_TRUE(client.grabKey(keyJ, ctrlAlt | XCB_MOD_MASK_2));
    client.ungrabKey(keyJ, ctrlAlt | XCB_MOD_MASK_2);
    // Shortcut 0 clears and succeeds.
    EXPECT_TRUE(hotKeys->registerHotKey(5, 0));
}

TEST_F(X11HotKeysTest, HandlerMayChangeTheKeys)
{
    // The settings window re-registers keys; a hot key may open it.
    ASSERT_TRUE(hotKeys->registerHotKey(1, HotKeyWord::CtrlFlag | HotKeyWord::AltFlag | VkK));
    ASSERT_TRUE(hotKeys->registerHotKey(2, HotKeyWord::CtrlFlag | HotKeyWord::AltFlag | VkM));
    // Replaces the fixture's handler, so it has to record the id itself. It removes the very key
    // being delivered and adds another, so the delivery must not depend on the registration still
    // being there afterwards. On the second press ids 1 and 2 are already gone, and id 3 is
    // registered again with its own combination.
    hotKeys->setHandler([this](int id) {
        fired.push_back(id);
        hotKeys->unregisterHotKey(1);
        hotKeys->unregisterHotKey(2);
        hotKeys->registerHotKey(3, HotKeyWord::CtrlFlag | HotKeyWord::AltFlag | VkJ);
    });
    EXPECT_TRUE(typeAndWaitFor({ControlL, AltL}, KeysymK, 1));
    EXPECT_TRUE(client.grabKey(client.keycode(KeysymK), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    EXPECT_TRUE(typeAndWaitFor({ControlL, AltL}, KeysymJ, 3));
}

TEST_F(X11HotKeysTest, KeyUnknownToTheTableIsRefused)
{
    EXPECT_FALSE(hotKeys->registerHotKey(0, HotKeyWord::CtrlFlag | 0xFF));
}

// The key moves to another key code: it is grabbed again there.
TEST_F(X11HotKeysTest, KeyboardMappingChangeGrabsAgain)
{
    ASSERT_TRUE(hotKeys->registerHotKey(2, HotKeyWord::CtrlFlag | VkF9));
    // Looked up before the mapping changes, since F9 belongs to another key code afterwards.
    const xcb_keycode_t oldCode = client.keycode(KeysymF9);
    const xcb_setup_t *setup = xcb_get_setup(client.connection);
    // Find a key code with no symbols at all.
    xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(
        client.connection,
        xcb_get_keyboard_mapping(client.connection, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1),
        nullptr);
    ASSERT_NE(mapping, nullptr);
    const int perCode = mapping->keysyms_per_keycode;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    xcb_keycode_t freeCode = 0;
    // Searches from the highest code down and stops at the first hit. Zero can mean "none found"
    // because X key codes start at 8.
    for (int code = setup->max_keycode; code >= setup->min_keycode && freeCode == 0; --code) {
        // The reply is one flat array with perCode keysyms for each key code, starting at
        // min_keycode. With min_keycode 8 and 7 keysyms per code, code 10 starts at (10 - 8) * 7 =
        // 14.
        const xcb_keysym_t *row = keysyms + (code - setup->min_keycode) * perCode;
        if (std::all_of(row, row + perCode, [](xcb_keysym_t k) { return k == 0; }))
            freeCode = xcb_keycode_t(code);
    }
    std::free(mapping);
    ASSERT_NE(freeCode, 0);

    const xcb_keysym_t f9[] = {KeysymF9};
    const xcb_keysym_t nothing[] = {0};
    xcb_change_keyboard_mapping(client.connection, 1, freeCode, 1, f9);
    xcb_change_keyboard_mapping(client.connection, 1, oldCode, 1, nothing);
    client.sync();
    // Once the program has seen the change, the new key code is taken.
    ASSERT_TRUE(waitUntilTakenByProgram(freeCode, XCB_MOD_MASK_CONTROL));
    EXPECT_TRUE(client.grabKey(oldCode, XCB_MOD_MASK_CONTROL)); // the old one is free
    client.ungrabKey(oldCode, XCB_MOD_MASK_CONTROL);
    const size_t before = fired.size();
    // Types the new key code directly, so the press tests the moved grab and no keysym lookup.
    client.type({ControlL}, freeCode);
    EXPECT_TRUE(waitUntil([&] { return fired.size() > before; }));

    // Put the mapping back for the other tests.
    xcb_change_keyboard_mapping(client.connection, 1, oldCode, 1, f9);
    xcb_change_keyboard_mapping(client.connection, 1, freeCode, 1, nothing);
    client.sync();
    // Waits until the program has followed the mapping back, so the test does not end halfway
    // through the change.
    ASSERT_TRUE(waitUntilTakenByProgram(oldCode, XCB_MOD_MASK_CONTROL));
}

} // namespace
