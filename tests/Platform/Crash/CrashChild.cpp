// A small program that fails in one chosen way with the crash layer installed,
// for the crash report tests: crash_child <case> <program folder> <data folder>.
#include "Platform/Crash/CrashReport.h"
#include "Platform/Crash/FreezeWatchdog.h"
#include "Platform/Threadhelper.h"
#include "Platform/ThreadNames.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

// Keeps a function as a stack frame of its own, so that the backtrace can name it.
#define CHILD_FUNCTION __attribute__((noinline))

class GuardedApplication : public QCoreApplication
{
public:
    using QCoreApplication::QCoreApplication;
    // Hands the normal delivery to deliverGuarded as a callback, so an exception from a handler
    // meets the crash layer before it can reach the event loop.
    bool notify(QObject *receiver, QEvent *event) override
    {
        return CrashReport::deliverGuarded(receiver, event, [&] { return QCoreApplication::notify(receiver, event); });
    }
};

CHILD_FUNCTION void throwFromEventHandler() { throw std::runtime_error("failure in an event handler"); }

class ThrowingReceiver : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throwFromEventHandler();
        return QObject::event(event);
    }
};

CHILD_FUNCTION void throwInProgramThread() { throw std::logic_error("failure in a program thread"); }

class ThrowingThread : public ThreadHelper::Thread
{
public:
    ThrowingThread() : Thread(QStringLiteral("CrashTestThread")) {}
    // Ends the thread while this part of the object still exists: execute() is virtual and must
    // not run once the derived destructor is done.
    ~ThrowingThread() override { terminateAndWait(); }

protected:
    void execute() override { throwInProgramThread(); }
};

CHILD_FUNCTION void crashByNullWrite()
{
    // volatile keeps the compiler from dropping the write, without which there would be no fault.
    volatile int *nothing = nullptr;
    *nothing = 42;
}

CHILD_FUNCTION void throwInWorker() { throw std::runtime_error("failure in a worker thread"); }

CHILD_FUNCTION int runEventHandlerCase(GuardedApplication &app, int throwingEvents)
{
    ThrowingReceiver receiver;
    for (int i = 0; i < throwingEvents; ++i)
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    // quit() has no effect before exec() runs, so a zero timer calls it from inside the loop.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}

CHILD_FUNCTION void freezeMainThread(const FreezeWatchdog &watchdog)
{
    // Sleeping here keeps the event loop from running, which is the freeze itself. The limit of 60
    // seconds ends the wait when no report comes, so the case fails by its exit code and does not
    // hang.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (watchdog.reportCount() == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

CHILD_FUNCTION int runFreezeCase(GuardedApplication &app)
{
    FreezeWatchdog watchdog(std::chrono::milliseconds(300));
    watchdog.start();
    QTimer::singleShot(50, &app, [&] {
        freezeMainThread(watchdog);
        app.quit();
    });
    app.exec();
    // No report means that the wait gave up; more than one means that a single freeze was reported
    // again.
    return watchdog.reportCount() == 1 ? 0 : 3;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: crash_child <case> <program folder> <data folder>\n");
        return 2;
    }
    GuardedApplication app(argc, argv);
    ThreadNames::nameCurrentThread(QStringLiteral("CrashTestMain"));
    // Must come before the cases, since some of them end the process at once.
    CrashReport::install(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const char *which = argv[1];
    if (std::strcmp(which, "null-write") == 0) {
        crashByNullWrite();
    } else if (std::strcmp(which, "worker-exception") == 0) {
        // An exception that leaves the function of a std::thread calls std::terminate, so the
        // process ends before join() returns.
        std::thread worker([] {
            ThreadNames::nameCurrentThread(QStringLiteral("CrashTestWorker"));
            throwInWorker();
        });
        worker.join();
    } else if (std::strcmp(which, "thread-exception") == 0) {
        ThrowingThread thread;
        thread.start();
        thread.waitFor();
        // Read after waitFor(), when execute() has ended: here the exception is kept by the thread
        // object and the process lives on.
        return thread.fatalException() ? 0 : 3;
    } else if (std::strcmp(which, "event-exception") == 0) {
        return runEventHandlerCase(app, 1);
    } else if (std::strcmp(which, "many-event-exceptions") == 0) {
        // More than the 50 reports that the test expects from one run, so the limit is reached.
        return runEventHandlerCase(app, 80);
    } else if (std::strcmp(which, "freeze") == 0) {
        return runFreezeCase(app);
    }
    // Reached by an unknown case name, and also when a case that should have killed the process
    // did not.
    return 2;
}
