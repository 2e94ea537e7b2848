/*
 * Answers from a chain of synchronous property reads: the root window names the active window,
 * whose state list must hold the full-screen atom and whose type list must not hold the desktop
 * atom. A failed or malformed property reply counts as the property being absent. Nothing is
 * cached, so a later call asks the server anew.
 */
#include "Forms/Desktop/X11FullScreenProbe.h"

#include "Forms/Desktop/X11Display.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr uint32_t MaxAtoms = 64;
}

std::unique_ptr<X11FullScreenProbe> X11FullScreenProbe::forApplication()
{
    const auto display = X11Display::fromApplication();
    if (!display)
        return std::make_unique<X11FullScreenProbe>(nullptr, 0);
    return std::make_unique<X11FullScreenProbe>(display->connection, display->root);
}

xcb_atom_t X11FullScreenProbe::atom(const char *name) const
{
    // only_if_exists: an atom nobody has interned cannot be set on any window.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 1, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

bool X11FullScreenProbe::windowHasAtom(xcb_window_t window, xcb_atom_t property, xcb_atom_t wanted) const
{
    // The error of a window that is gone is taken here, not left for Qt's queue.
    xcb_generic_error_t *error = nullptr;
    // Reads at most 64 atoms (256 bytes) from the start of the list and leaves the property in
    // place.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, XCB_ATOM_ATOM, 0, MaxAtoms), &error);
    std::free(error);
    bool found = false;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        // The length comes in bytes: 12 bytes are three atoms.
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < count && !found; ++i)
            found = atoms[i] == wanted;
    }
    std::free(reply);
    return found;
}

bool X11FullScreenProbe::isFullScreenInFront()
{
    if (!m_connection)
        return false;
    const xcb_atom_t activeWindow = atom("_NET_ACTIVE_WINDOW");
    const xcb_atom_t state = atom("_NET_WM_STATE");
    const xcb_atom_t fullScreen = atom("_NET_WM_STATE_FULLSCREEN");
    if (activeWindow == XCB_ATOM_NONE || state == XCB_ATOM_NONE || fullScreen == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, activeWindow, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t window = XCB_WINDOW_NONE;
    // One window id is 4 bytes. An empty property of the right type has length 0, and its value
    // must not be dereferenced.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) == 4)
        window = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
    std::free(reply);
    if (window == XCB_WINDOW_NONE || window == m_root)
        return false;
    // A window that is gone answers with an error, which reads as "no".
    if (!windowHasAtom(window, state, fullScreen))
        return false;
    const xcb_atom_t windowType = atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktopType = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    // If either atom was never interned, no window can be marked as a desktop, so the full-screen
    // result stands.
    return windowType == XCB_ATOM_NONE || desktopType == XCB_ATOM_NONE
           || !windowHasAtom(window, windowType, desktopType);
}
