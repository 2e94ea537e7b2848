#include <QApplication>

#include <memory>

// Tests of windows and documents need fonts and widgets: a QApplication (offscreen).
std::unique_ptr<QCoreApplication> createTestApplication(int &argc, char **argv)
{
    return std::make_unique<QApplication>(argc, argv);
}
