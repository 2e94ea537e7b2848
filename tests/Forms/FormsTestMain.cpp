#include <QApplication>

#include <gtest/gtest.h>

// The window tests run with a QApplication (offscreen).
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Velmorant 2"));
    return RUN_ALL_TESTS();
}
