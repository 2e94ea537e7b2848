#pragma once

#include "Platform/MessagePoster.h"

#include <QEvent>
#include <QHash>
#include <QObject>

#include <functional>

// The hidden main window's stand-in: one object on the main thread that receives
// the program's window messages and queued calls, first in first out, from any
// thread. Handlers run on the main thread.
class MainThreadReceiver : public QObject, public MessagePoster
{
    Q_OBJECT
public:
    using MessageHandler = std::function<void(quintptr wParam, qintptr lParam)>;

    // Must be created on the main thread, after the QCoreApplication.
    explicit MainThreadReceiver(QObject *parent = nullptr);
    ~MainThreadReceiver() override;

    // The receiver of this process, or nullptr before one exists.
    static MainThreadReceiver *instance();

    bool postMessage(unsigned message, quintptr wParam, qintptr lParam) override;

    // Runs the call on the main thread later (the class library's Queue).
    void queue(std::function<void()> call);
    // Runs the call on the main thread and waits until it has run (Synchronize);
    // on the main thread itself it runs at once.
    void synchronize(const std::function<void()> &call);

    // Installs the handler of one message number, replacing an earlier one.
    void setHandler(unsigned message, MessageHandler handler);
    void removeHandler(unsigned message);

protected:
    bool event(QEvent *event) override;

private:
    void postOwnEvent(QEvent *event);

    QHash<unsigned, MessageHandler> m_handlers; // main thread only
    char m_handOverToken = 0;                   // address for the sanitizer's hand-over marks
};
