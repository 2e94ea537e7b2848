// A program that runs as the single instance in the folder given as its first
// argument and prints each command it receives; "--ignore-quit" keeps it
// running when asked to quit. Exit code 3 when another copy holds the lock.
#include "Services/InstanceController.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2)
        return 2;
    const bool ignoreQuit = arguments.contains(QStringLiteral("--ignore-quit"));
    InstanceController::setFolderForTesting(arguments[1]);
    InstanceController instance([ignoreQuit](int command) {
        std::printf("command %d\n", command);
        std::fflush(stdout);
        if (command == InstanceController::Quit && !ignoreQuit)
            QCoreApplication::quit();
    });
    if (!instance.tryAcquire()) {
        std::printf("busy\n");
        return 3;
    }
    std::printf("acquired\n");
    std::fflush(stdout);
    app.exec();
    instance.release();
    return 0;
}
