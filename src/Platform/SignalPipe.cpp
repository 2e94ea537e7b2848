/*
 * Carries signals from an async handler to ordinary code through a pipe. The constructor publishes
 * the pipe's write end and installs the handler; each caught signal becomes one byte, and the
 * socket notifier then runs readSignals, which passes the bytes to the callback. The handler is a
 * plain function, so the write end and the former actions live in file-level variables shared with
 * the object.
 */
#include "Platform/SignalPipe.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> watchedSignals{SIGTERM, SIGINT, SIGHUP};

// Written by the handler, which may run on any thread at any moment.
volatile sig_atomic_t writeEnd = -1;
struct sigaction formerActions[watchedSignals.size()];

void onSignal(int signalNumber)
{
    // The handler may interrupt code between a failed call and its look at errno, and write can
    // change errno.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    if (writeEnd >= 0) {
        // A full pipe already holds a pending signal: losing this one is harmless.
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
    }
    errno = savedErrno;
}

} // namespace

SignalPipe::SignalPipe(Handler handler, QObject *parent) : QObject(parent), m_handler(std::move(handler))
{
    int fds[2];
    // Non-blocking, so a write into a full pipe fails at once instead of hanging the interrupted
    // thread.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // Set before the handlers are installed, so the first signal already finds the pipe.
    writeEnd = fds[1];
    m_notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalPipe::readSignals);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_active = true;
    for (size_t i = 0; i < watchedSignals.size(); ++i) {
        if (::sigaction(watchedSignals[i], &action, &formerActions[i]) != 0)
            m_active = false;
    }
}

SignalPipe::~SignalPipe()
{
    // Without a notifier the constructor returned before touching any signal handling.
    if (!m_notifier)
        return;
    // Former actions come back first, then writeEnd is invalidated, and only then is the
    // descriptor closed.
    for (size_t i = 0; i < watchedSignals.size(); ++i)
        ::sigaction(watchedSignals[i], &formerActions[i], nullptr);
    const int fd = writeEnd;
    writeEnd = -1;
    ::close(fd);
    const int readEnd = static_cast<int>(m_notifier->socket());
    delete m_notifier;
    ::close(readEnd);
}

void SignalPipe::readSignals()
{
    unsigned char numbers[16];
    // Bytes beyond 16 stay in the pipe and make the notifier fire again; a failed read gives -1
    // and skips the loop.
    const ssize_t count = ::read(static_cast<int>(m_notifier->socket()), numbers, sizeof numbers);
    for (ssize_t i = 0; i < count; ++i) {
        if (m_handler)
            m_handler(numbers[i]);
    }
}
