#pragma once

#include <xcb/xcb.h>

#include <optional>

// The X connection of the running QGuiApplication and its root window. Empty
// without a GUI application, under offscreen (its connection is null) and on
// Wayland: callers then report the facility as unavailable.
struct X11Display
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;

    static std::optional<X11Display> fromApplication();
};
