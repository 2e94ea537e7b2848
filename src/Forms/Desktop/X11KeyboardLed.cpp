/*
 * Switches the LED only when no key is held and the server reports a different state, then waits
 * for the server's answer, so true means that this call's change was accepted.
 */
#include "Forms/Desktop/X11KeyboardLed.h"

#include "Forms/Desktop/X11Display.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr uint32_t ScrollLockLed = 3; // LEDs are numbered from 1: Caps, Num, Scroll
}

std::unique_ptr<X11KeyboardLed> X11KeyboardLed::forApplication()
{
    const auto display = X11Display::fromApplication();
    return std::make_unique<X11KeyboardLed>(display ? display->connection : nullptr);
}

bool X11KeyboardLed::anyKeyDown() const
{
    xcb_query_keymap_reply_t *reply = xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr);
    if (!reply)
        return true; // cannot tell: leave the LED alone
    // The reply has one bit for each key code, so a single non-zero byte means that a key is down.
    const bool down =
        std::any_of(std::begin(reply->keys), std::end(reply->keys), [](uint8_t bits) { return bits != 0; });
    std::free(reply);
    return down;
}

bool X11KeyboardLed::isScrollLockLedOn() const
{
    if (!m_connection)
        return false;
    xcb_get_keyboard_control_reply_t *reply =
        xcb_get_keyboard_control_reply(m_connection, xcb_get_keyboard_control(m_connection), nullptr);
    if (!reply)
        return false;
    // LEDs count from 1 but mask bits from 0: LED 3 is bit 2, mask 0x04.
    const bool on = (reply->led_mask & (1u << (ScrollLockLed - 1))) != 0;
    std::free(reply);
    return on;
}

bool X11KeyboardLed::setScrollLockLed(bool on)
{
    if (!m_connection || anyKeyDown())
        return false;
    if (isScrollLockLedOn() == on)
        return false;
    // The values must stand in the order of their mask bits, LED number before mode.
    const uint32_t values[] = {ScrollLockLed, uint32_t(on ? XCB_LED_MODE_ON : XCB_LED_MODE_OFF)};
    xcb_generic_error_t *error = xcb_request_check(
        m_connection, xcb_change_keyboard_control_checked(m_connection, XCB_KB_LED | XCB_KB_LED_MODE, values));
    if (error) {
        std::free(error);
        return false;
    }
    return true;
}
