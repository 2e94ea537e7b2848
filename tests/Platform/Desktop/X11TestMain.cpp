#include "ChildProcess.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// Without windows a QGuiApplication; a binary of window tests links
// GuiTestApplication.cpp, whose QApplication replaces it.
__attribute__((weak)) std::unique_ptr<QCoreApplication> createTestApplication(int &argc, char **argv)
{
    return std::make_unique<QGuiApplication>(argc, argv);
}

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
    const std::unique_ptr<QCoreApplication> app = createTestApplication(argc, argv);
    return RUN_ALL_TESTS();
}
