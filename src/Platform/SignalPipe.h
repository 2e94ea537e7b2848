#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a call on the main thread: the signal
// handler only writes the signal number into a pipe, whose reading end the
// main thread's event loop watches. One object per process; create it on the
// main thread after the QCoreApplication.
class SignalPipe : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(int signalNumber)>;

    explicit SignalPipe(Handler handler, QObject *parent = nullptr);
    // Restores the signals' former handlers.
    ~SignalPipe() override;
    SignalPipe(const SignalPipe &) = delete;
    SignalPipe &operator=(const SignalPipe &) = delete;

    // False when the pipe or a handler could not be set up; the signals then
    // keep their former handling.
    bool isActive() const { return m_active; }

private:
    void readSignals();

    Handler m_handler;
    QSocketNotifier *m_notifier = nullptr;
    bool m_active = false;
};
