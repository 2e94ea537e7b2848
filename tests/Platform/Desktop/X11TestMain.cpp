#include "ChildProcess.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// The X11 tests bring their own X server and session bus, so ctest alone runs
// them anywhere Xvfb and dbus-daemon are installed.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    XvfbServer xvfb;
    if (!xvfb.start()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    PrivateBus bus;
    if (!bus.start(true)) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
