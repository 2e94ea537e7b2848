#pragma once

#include "Forms/Desktop/KeyboardLed.h"

#include <xcb/xcb.h>

#include <memory>

// The Scroll Lock LED through the X keyboard control (LED 3).
class X11KeyboardLed final : public KeyboardLed
{
public:
    static std::unique_ptr<X11KeyboardLed> forApplication();
    explicit X11KeyboardLed(xcb_connection_t *connection) : m_connection(connection) {}

    bool setScrollLockLed(bool on) override;
    // The LED's state as the server reports it; false when unknown.
    bool isScrollLockLedOn() const;

private:
    bool anyKeyDown() const;

    xcb_connection_t *m_connection = nullptr;
};
