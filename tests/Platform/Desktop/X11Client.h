/*
 * Acts as a second program on the X server so that tests can produce input and window states from
 * outside. Most requests are only queued by xcb, and the methods that change server state end in
 * sync(), so their effect is in place when they return. key() is the exception: its caller has to
 * sync. Atoms and keycodes are looked up afresh on each call.
 */
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Another X client beside the program: it types through XTEST, grabs keys,
// sets properties, creates windows and reads the keyboard state.
class X11Client
{
public:
    X11Client()
    {
        connection = xcb_connect(nullptr, nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        symbols = xcb_key_symbols_alloc(connection);
    }
    // The key symbols belong to the connection, so they are freed before it is closed.
    ~X11Client()
    {
        xcb_key_symbols_free(symbols);
        xcb_disconnect(connection);
    }
    // A copy would free the symbols and close the connection a second time.
    X11Client(const X11Client &) = delete;
    X11Client &operator=(const X11Client &) = delete;

    bool ok() const { return xcb_connection_has_error(connection) == 0; }

    // The list from xcb is allocated for the caller, and its first code is used; 0 means no key
    // carries this keysym.
    xcb_keycode_t keycode(xcb_keysym_t keysym)
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t result = codes ? codes[0] : 0;
        std::free(codes);
        return result;
    }

    // Only queues the event, so several presses and releases can be sent together.
    void key(xcb_keycode_t code, bool press)
    {
        xcb_test_fake_input(connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
    }

    // Presses the modifiers and the key, then lets go in reverse order.
    void type(const std::vector<xcb_keysym_t> &modifiers, xcb_keycode_t code)
    {
        for (xcb_keysym_t modifier : modifiers)
            key(keycode(modifier), true);
        key(code, true);
        key(code, false);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            key(keycode(*it), false);
        sync();
    }

    // The checked form waits for the server's verdict. False usually means that another client
    // already holds this key with these modifiers.
    bool grabKey(xcb_keycode_t code, uint16_t modifiers)
    {
        xcb_generic_error_t *error =
            xcb_request_check(connection, xcb_grab_key_checked(connection, 0, root, modifiers, code,
                                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }

    void ungrabKey(xcb_keycode_t code, uint16_t modifiers)
    {
        xcb_ungrab_key(connection, code, root, modifiers);
        sync();
    }

    // The 0 asks the server to create an unknown atom, so a name gives a valid atom even when no
    // window manager has used it before.
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply->atom;
        std::free(reply);
        return result;
    }

    // A top-level window with these _NET_WM_STATE and _NET_WM_WINDOW_TYPE atoms.
    xcb_window_t createWindow(const std::vector<xcb_atom_t> &states, const std::vector<xcb_atom_t> &types = {})
    {
        // The window is never mapped: it has an id and properties that can be read, but does not
        // appear on the screen.
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 800, 600, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        // Empty lists leave the property off altogether, which gives a window without any state.
        // The count is in 32-bit items, not bytes.
        if (!states.empty())
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                                uint32_t(states.size()), states.data());
        if (!types.empty())
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                                32, uint32_t(types.size()), types.data());
        sync();
        return window;
    }

    // What a window manager announces when a window comes to the front.
    void setActiveWindow(xcb_window_t window)
    {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                            &window);
        sync();
    }

    // Removes the property, as if no window manager ran; setting it to XCB_WINDOW_NONE is a
    // different case.
    void clearActiveWindow()
    {
        xcb_delete_property(connection, root, atom("_NET_ACTIVE_WINDOW"));
        sync();
    }

    // The server handles a client's requests in order, so once this reply is here, all earlier
    // ones have been carried out. The reply itself is of no interest and is freed.
    void sync() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }

    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t *symbols = nullptr;
};
