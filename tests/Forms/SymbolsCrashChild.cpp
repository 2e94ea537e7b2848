// The about and symbols windows in a program of their own with the crash layer
// installed, for the tests of the symbols window's crash buttons:
// symbols_crash_child <exception|freeze> <report folder>.
#include "About/AboutWindowController.h"
#include "About/SymbolsWindowController.h"
#include "About/TFormSymbols.h"
#include "Forms/GuardedApplication.h"
#include "Platform/Crash/CrashReport.h"
#include "Platform/Crash/FreezeWatchdog.h"
#include "Platform/ThreadNames.h"
#include "support/FakeLinks.h"

#include <QPushButton>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstring>

// The test exception unwinds through Qt's event delivery, which drops what it
// held on the way; that is not the program's leak.
extern "C" const char *__lsan_default_options() { return "detect_leaks=0"; }

namespace {

// Presses the button the way a click does, as an event delivered by the loop;
// true when the loop went on to the next event with the window still there.
bool pressThenQuit(GuardedApplication &app, QPushButton *button, SymbolsWindowController &symbols)
{
    bool wentOn = false;
    QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        &app,
        [&] {
            wentOn = symbols.isVisible();
            app.quit();
        },
        Qt::QueuedConnection);
    app.exec();
    return wentOn;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: symbols_crash_child <exception|freeze> <report folder>\n");
        return 2;
    }
    GuardedApplication app(argc, argv);
    ThreadNames::nameCurrentThread(QStringLiteral("SymbolsTestMain"));
    const QString folder = QString::fromLocal8Bit(argv[2]);
    CrashReport::install(folder, folder);

    AboutWindowController about;
    FakeCore core;
    FakeMainWindow mainWindow;
    about.link({mainWindow});
    about.show();
    about.showSymbols();
    TFormSymbols *form = about.symbols().getSymbolsForm();
    if (!form)
        return 4;

    if (std::strcmp(argv[1], "exception") == 0) {
        return pressThenQuit(app, form->findChild<QPushButton *>(QStringLiteral("ButtonTest")), about.symbols()) ? 0
                                                                                                                 : 5;
    }
    if (std::strcmp(argv[1], "freeze") == 0) {
        FreezeWatchdog watchdog(std::chrono::milliseconds(300));
        watchdog.start();
        SymbolsWindowController::freezeDuration = std::chrono::milliseconds(3000);
        if (!pressThenQuit(app, form->findChild<QPushButton *>(QStringLiteral("ButtonFreeze")), about.symbols()))
            return 5;
        // The report is written on the watchdog's thread; give it time to finish.
        for (int i = 0; i < 6000 && watchdog.reportCount() == 0; ++i)
            QThread::msleep(10);
        return watchdog.reportCount() == 1 ? 0 : 3;
    }
    return 2;
}
