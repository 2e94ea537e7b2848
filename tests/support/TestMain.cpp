#include "Platform/Threadhelper.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

// Every test binary runs with a QCoreApplication, as the engine does; a binary
// registered with GUI links GuiTestApplication.cpp, whose definition replaces this one.
__attribute__((weak)) std::unique_ptr<QCoreApplication> createTestApplication(int &argc, char **argv)
{
    return std::make_unique<QCoreApplication>(argc, argv);
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::unique_ptr<QCoreApplication> app = createTestApplication(argc, argv);
    const int result = RUN_ALL_TESTS();
    // As the program does on its way out: no worker outlives the application.
    ThreadHelper::stopWorkers();
    return result;
}
