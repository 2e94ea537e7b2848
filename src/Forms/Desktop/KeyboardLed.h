#pragma once

// The Scroll Lock LED, switched directly: a synthetic key press would reach
// the program that has the focus.
class KeyboardLed
{
public:
    virtual ~KeyboardLed() = default;
    // True when the LED was switched; false when a key is held down, the LED
    // already shows that state, or it cannot be reached.
    virtual bool setScrollLockLed(bool on) = 0;
};
