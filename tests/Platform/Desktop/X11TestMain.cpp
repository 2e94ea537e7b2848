#include "ChildProcess.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// The X11 tests bring their own X server and session bus, so ctest alone runs
// them anywhere Xvfb and dbus-daemon are installed.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    XvfbServer xvfb;
    PrivateBus bus;
    if (!startTestServers(bus, &xvfb))
        return 1;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
