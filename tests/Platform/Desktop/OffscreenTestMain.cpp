#include "ChildProcess.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// A GUI application without an X server (offscreen), on a session bus of its own.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    PrivateBus bus;
    if (!startTestServers(bus, nullptr))
        return 1;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
