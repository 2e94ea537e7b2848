#pragma once

#include "Forms/Desktop/FullScreenProbe.h"

#include <xcb/xcb.h>

#include <memory>

// The window manager's active window (_NET_ACTIVE_WINDOW on the root window)
// in the state _NET_WM_STATE_FULLSCREEN, and not the desktop itself.
class X11FullScreenProbe final : public FullScreenProbe
{
public:
    static std::unique_ptr<X11FullScreenProbe> forApplication();
    X11FullScreenProbe(xcb_connection_t *connection, xcb_window_t root) : m_connection(connection), m_root(root) {}

    bool isFullScreenInFront() override;

private:
    xcb_atom_t atom(const char *name) const;
    bool windowHasAtom(xcb_window_t window, xcb_atom_t property, xcb_atom_t wanted) const;

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
};
