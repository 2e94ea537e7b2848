#include <QCoreApplication>

#include <gtest/gtest.h>

// Every test binary runs with a QCoreApplication, as the engine does.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
