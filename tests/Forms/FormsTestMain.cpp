#include "Platform/Threadhelper.h"

#include <QApplication>

#include <gtest/gtest.h>

// The window tests run with a QApplication (offscreen).
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Velmorant 2"));
    const int result = RUN_ALL_TESTS();
    // As the program does on its way out: no worker outlives the application.
    ThreadHelper::stopWorkers();
    return result;
}
