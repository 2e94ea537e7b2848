/*
 * Checks each link from the application to the root window in turn and hands out the first
 * screen's root, with a connection that stays Qt's and must not be closed by callers.
 */
#include "Forms/Desktop/X11Display.h"

#include <QGuiApplication>

std::optional<X11Display> X11Display::fromApplication()
{
    if (!qGuiApp)
        return std::nullopt;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return std::nullopt;
    xcb_connection_t *connection = x11->connection();
    if (xcb_connection_has_error(connection))
        return std::nullopt;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (!screens.rem)
        return std::nullopt;
    return X11Display{connection, screens.data->root};
}
