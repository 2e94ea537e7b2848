/*
 * Decides whether a function is called directly or handed to the current MainThreadReceiver, by
 * comparing the calling thread with the application object's thread.
 */
#include "Platform/MainThreadCall.h"

#include "Platform/MainThreadReceiver.h"

#include <QCoreApplication>
#include <QThread>

namespace MainThreadCall {

bool isMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool canRun() { return isMainThread() || MainThreadReceiver::instance(); }

bool run(std::function<void()> call)
{
    if (isMainThread()) {
        call();
        return true;
    }
    MainThreadReceiver *receiver = MainThreadReceiver::instance();
    if (!receiver)
        return false;
    receiver->queue(std::move(call));
    // True means queued here: the call may not have run yet.
    return true;
}

} // namespace MainThreadCall
