/*
 * Carries numbered messages and function calls to the receiver's thread as Qt events.
 * postMessage() and queue() wrap their arguments in an event and post it, and Qt later passes it
 * to event(), which runs the registered handler or the call. synchronize() builds on queue() and
 * blocks until its call has run.
 */
#include "Platform/MainThreadReceiver.h"

#include "Platform/TsanAnnotations.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Registered types are distinct, so event() can tell from the type alone which class to cast to.
const QEvent::Type windowMessageType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type queuedCallType = static_cast<QEvent::Type>(QEvent::registerEventType());

class WindowMessageEvent : public QEvent
{
public:
    WindowMessageEvent(unsigned message, quintptr wParam, qintptr lParam)
        : QEvent(windowMessageType), message(message), wParam(wParam), lParam(lParam)
    {}
    const unsigned message;
    const quintptr wParam;
    const qintptr lParam;
};

class QueuedCallEvent : public QEvent
{
public:
    explicit QueuedCallEvent(std::function<void()> call) : QEvent(queuedCallType), call(std::move(call)) {}
    std::function<void()> call;
};

std::atomic<MainThreadReceiver *> currentReceiver{nullptr};

} // namespace

MainThreadReceiver::MainThreadReceiver(QObject *parent) : QObject(parent) { currentReceiver.store(this); }

MainThreadReceiver::~MainThreadReceiver()
{
    // Calls still queued are freed with this object: they were made on the
    // threads that posted them.
    VELMORANT_TSAN_ACQUIRE(&m_handOverToken);
    // Clears the pointer only if it still names this object, so a receiver created later stays
    // current.
    MainThreadReceiver *self = this;
    currentReceiver.compare_exchange_strong(self, nullptr);
}

MainThreadReceiver *MainThreadReceiver::instance() { return currentReceiver.load(); }

void MainThreadReceiver::postOwnEvent(QEvent *event)
{
    // The mark comes before the post, as the other thread may handle the event at once;
    // postEvent() then owns the event.
    VELMORANT_TSAN_RELEASE(&m_handOverToken);
    QCoreApplication::postEvent(this, event);
}

bool MainThreadReceiver::postMessage(unsigned message, quintptr wParam, qintptr lParam)
{
    postOwnEvent(new WindowMessageEvent(message, wParam, lParam));
    return true;
}

void MainThreadReceiver::queue(std::function<void()> call) { postOwnEvent(new QueuedCallEvent(std::move(call))); }

void MainThreadReceiver::synchronize(const std::function<void()> &call)
{
    // Queuing from the receiver's own thread would wait forever for an event that this same thread
    // has to handle.
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    queue([&] {
        call();
        // Notifying under the lock keeps the waiting thread from returning, and destroying these
        // locals, before notify_one() is done.
        std::lock_guard guard(mutex);
        done = true;
        condition.notify_one();
    });
    std::unique_lock guard(mutex);
    // The check of done covers a call that finished before the wait began, and spurious wake-ups.
    condition.wait(guard, [&] { return done; });
}

void MainThreadReceiver::setHandler(unsigned message, MessageHandler handler)
{
    // The table has no lock, so handlers must be changed on the thread that runs event().
    m_handlers.insert(message, std::move(handler));
}

void MainThreadReceiver::removeHandler(unsigned message) { m_handlers.remove(message); }

bool MainThreadReceiver::event(QEvent *event)
{
    VELMORANT_TSAN_ACQUIRE(&m_handOverToken);
    if (event->type() == windowMessageType) {
        const auto *message = static_cast<WindowMessageEvent *>(event);
        const auto handler = m_handlers.constFind(message->message);
        if (handler != m_handlers.constEnd()) {
            const MessageHandler call = *handler; // a handler may replace itself
            call(message->wParam, message->lParam);
        }
        // A message without a handler is dropped and still counts as handled.
        return true;
    }
    if (event->type() == queuedCallType) {
        static_cast<QueuedCallEvent *>(event)->call();
        return true;
    }
    return QObject::event(event);
}
