/*
 * Drives one TCP connection over a non-blocking descriptor and makes it look blocking: a call that
 * cannot proceed waits in poll() on both the socket and an eventfd, through which abort() wakes
 * it. Public send, receive, connect and TLS calls run inside guarded(), which turns a thrown
 * SocketError into the recorded error, the status event and either a rethrow or a failure value.
 * Received bytes pass through fill() into m_buffer, and the line and byte readers take them out by
 * moving m_readPos. Time limits become absolute deadlines at the start of an operation, so
 * repeated waits share one budget. Settings sit behind their own mutex, while the buffer and the
 * TLS session belong to the driving thread alone.
 */
#include "Platform/Network/BlockSocket.h"

#include "Platform/Network/ProxyTunnel.h"
#include "Platform/Network/SocketError.h"
#include "Platform/Network/TlsSession.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

SocketError systemError(int error) { return SocketError(error, systemText(error)); }

SocketError abortedError() { return SocketError(ECONNABORTED, QStringLiteral("Connection aborted")); }

SocketError closedError() { return SocketError(ECONNRESET, QStringLiteral("Connection closed by peer")); }

SocketError timedOutError() { return systemError(ETIMEDOUT); }

QString endpointText(const sockaddr *address, socklen_t length)
{
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    if (getnameinfo(address, length, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return {};
    const QString text = QString::fromLatin1(host);
    return (address->sa_family == AF_INET6 ? QStringLiteral("[%1]").arg(text) : text) + QLatin1Char(':')
           + QString::fromLatin1(service);
}

// Owns the result of getaddrinfo(), so the list is freed on every way out of connectDirect(), the
// throwing ones included.
struct AddressList
{
    addrinfo *first = nullptr;
    ~AddressList() { freeaddrinfo(first); }
};

// What a connection's buffer holds (many connections read at once: 200
// accounts hold 6 MiB), and the least one read asks for (a TLS record).
constexpr std::size_t ChunkSize = 32768;
constexpr std::size_t MinRead = 16384;
// Stands in for the configured maxLineLength while the proxy dialogue reads its lines.
constexpr qsizetype ProxyLineLimit = 8192;

} // namespace

// All settings in one struct, so that config() can copy a consistent set under a single lock.
struct BlockSocket::Config
{
    bool raiseExcept = true;
    int connectionTimeout = 60000;
    int sendTimeout = 60000;
    qsizetype maxLineLength = 16 * 1024 * 1024;
    TlsSettings tls;
    ProxySettings proxy;
    // Held through shared_ptr: a copy taken under the lock keeps the hook alive while it runs,
    // even if another thread replaces it meanwhile.
    std::shared_ptr<const StatusHook> onStatus;
    std::shared_ptr<const MonitorHook> onMonitor;
};

// The socket as the proxy dialogue sees it: no traffic hook, the connect deadline.
class BlockSocket::TunnelChannel final : public ProxyTunnel::Channel
{
public:
    // Calls the private senders and readers rather than sendBytes() and recvLine(): m_connected is
    // still false during the dialogue, and a nested guarded() would report the same error twice.
    TunnelChannel(BlockSocket &socket, Clock::time_point deadline) : m_socket(socket), m_deadline(deadline) {}

    void send(const QByteArray &data) override { m_socket.sendAll(data, m_deadline, false); }
    QByteArray receiveLine() override { return m_socket.readLine(m_deadline, false, ProxyLineLimit); }
    // A stall limit of 0 means none, so only the connect deadline bounds the read.
    QByteArray receiveBytes(qsizetype count) override { return m_socket.readBytes(count, m_deadline, 0, false); }

private:
    BlockSocket &m_socket;
    Clock::time_point m_deadline;
};

BlockSocket::BlockSocket() : m_config(std::make_unique<Config>())
{
    // Non-blocking, so that resetAbort() can read the counter without hanging when no abort has
    // been signalled.
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0)
        throw systemError(errno);
}

BlockSocket::~BlockSocket()
{
    // The session was created on the descriptor, so it goes before the descriptor is closed.
    m_tls.reset();
    closeDescriptor();
    ::close(m_wakeFd);
}

// --- settings ---

BlockSocket::Config BlockSocket::config() const
{
    std::lock_guard guard(m_configMutex);
    return *m_config;
}

// One locked setter for all fields, chosen by pointer to member; the public setters only name
// their field.
template <typename Value>
void BlockSocket::setConfig(Value Config::*field, Value value)
{
    std::lock_guard guard(m_configMutex);
    (*m_config).*field = std::move(value);
}

template <typename Value>
Value BlockSocket::configValue(Value Config::*field) const
{
    std::lock_guard guard(m_configMutex);
    return (*m_config).*field;
}

void BlockSocket::setRaiseExcept(bool raise) { setConfig(&Config::raiseExcept, raise); }
bool BlockSocket::raiseExcept() const { return configValue(&Config::raiseExcept); }
void BlockSocket::setConnectionTimeout(int milliseconds) { setConfig(&Config::connectionTimeout, milliseconds); }
int BlockSocket::connectionTimeout() const { return configValue(&Config::connectionTimeout); }
void BlockSocket::setSendTimeout(int milliseconds) { setConfig(&Config::sendTimeout, milliseconds); }
void BlockSocket::setMaxLineLength(qsizetype bytes) { setConfig(&Config::maxLineLength, bytes); }
void BlockSocket::setTlsSettings(const TlsSettings &settings) { setConfig(&Config::tls, settings); }
TlsSettings BlockSocket::tlsSettings() const { return configValue(&Config::tls); }
void BlockSocket::setProxy(const ProxySettings &proxy) { setConfig(&Config::proxy, proxy); }
ProxySettings BlockSocket::proxy() const { return configValue(&Config::proxy); }

void BlockSocket::setOnStatus(StatusHook hook)
{
    // An empty hook is stored as a null pointer, so status() needs just one test before it calls.
    setConfig(&Config::onStatus, hook ? std::make_shared<const StatusHook>(std::move(hook)) : nullptr);
}

void BlockSocket::setOnMonitor(MonitorHook hook)
{
    setConfig(&Config::onMonitor, hook ? std::make_shared<const MonitorHook>(std::move(hook)) : nullptr);
}

void BlockSocket::status(SocketReason reason, const QString &value)
{
    // configValue() returns with the lock already released, so the hook may itself call a setter
    // without a deadlock.
    if (const auto hook = configValue(&Config::onStatus))
        (*hook)(reason, value);
}

void BlockSocket::monitor(bool writing, QByteArrayView data)
{
    if (const auto hook = configValue(&Config::onMonitor))
        (*hook)(writing, data);
}

// --- the frame of every operation ---

template <typename Operation>
auto BlockSocket::guarded(Operation operation, decltype(operation()) failed)
{
    // Cleared before the abort check, so lastError() tells only about this operation. close() does
    // not come through here and leaves the last error readable.
    m_lastError = 0;
    m_lastErrorDesc.clear();
    try {
        // Fails at once after an abort, before the operation touches the socket. Only SocketError
        // is handled below; other exceptions pass straight through.
        if (m_aborted.load())
            throw abortedError();
        return operation();
    } catch (const SocketError &caught) {
        // After an abort the broken connection is only its consequence.
        const SocketError error = m_aborted.load() ? abortedError() : caught;
        // Recorded before the status hook runs, so the hook can already query lastError() and
        // lastErrorDesc().
        m_lastError = error.code();
        m_lastErrorDesc = error.errorMessage();
        status(SocketReason::Error, error.message());
        if (raiseExcept())
            throw error;
        // Reached only with raiseExcept off: false or an empty array, as the caller of guarded()
        // chose. An empty array can also be an empty line, so lastError() tells the two apart.
        return failed;
    }
}

void BlockSocket::requireConnection() const
{
    if (!m_connected)
        throw systemError(ENOTCONN);
}

BlockSocket::Clock::time_point BlockSocket::deadlineAfter(int milliseconds)
{
    // Zero and negative values give time_point::max(), which waitFor() takes as "no limit" and
    // which never wins in a std::min with a real deadline.
    return milliseconds > 0 ? Clock::now() + std::chrono::milliseconds(milliseconds) : Clock::time_point::max();
}

BlockSocket::Wait BlockSocket::waitFor(short events, Clock::time_point deadline)
{
    // Loops only for EINTR. The time left is worked out anew from the absolute deadline on each
    // pass, so signals cannot stretch the wait.
    for (;;) {
        if (m_aborted.load())
            return Wait::Aborted;
        int timeout = -1;
        if (deadline != Clock::time_point::max()) {
            // Rounded up: with 0.4 ms left, poll() gets 1 rather than 0 and does not report a
            // time-out too early. A deadline already past clamps to 0, which still polls once, as
            // a negative value would mean waiting forever.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<decltype(left)>(left, 0, 1 << 30));
        }
        pollfd descriptors[2] = {{m_fd, events, 0}, {m_wakeFd, POLLIN, 0}};
        const int ready = ::poll(descriptors, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            throw systemError(errno);
        }
        // Tested before the other results, so an abort wins over data that arrived at the same
        // moment.
        if (descriptors[1].revents != 0 || m_aborted.load())
            return Wait::Aborted;
        if (ready == 0)
            return Wait::TimedOut;
        // Also returned when poll() reports an error or hang-up on the socket; the caller's next
        // socket call then brings out the actual error.
        return Wait::Ready;
    }
}

void BlockSocket::awaitReady(short events, Clock::time_point deadline)
{
    switch (waitFor(events, deadline)) {
    case Wait::Ready: return;
    case Wait::Aborted: throw abortedError();
    case Wait::TimedOut: throw timedOutError();
    }
}

void BlockSocket::closeDescriptor()
{
    // Holds off abort() while the descriptor closes; otherwise its shutdown() could hit a number
    // the system has already given to another file.
    std::lock_guard guard(m_descriptorMutex);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// --- connect ---

bool BlockSocket::connect(const QString &host, quint16 port)
{
    // Outside guarded(), so the SocketClose event of the old connection comes before anything of
    // the new attempt.
    if (m_connected)
        close();
    return guarded(
        [&] {
            const Config settings = config();
            // One deadline for all addresses and the proxy dialogue together; the TLS handshake
            // gets a fresh one in startTls().
            const Clock::time_point deadline = deadlineAfter(settings.connectionTimeout);
            const bool tunnel = settings.proxy.type != ProxySettings::Type::None;
            // Nothing of an earlier connection may leak into this one: neither its session, nor
            // unread bytes, nor a line feed still expected.
            m_tls.reset();
            m_buffer.clear();
            m_readPos = m_scanPos = 0;
            m_pendingLineFeed = false;
            m_readCameShort = false;
            m_host = host;
            try {
                const QString peer = tunnel ? connectDirect(settings.proxy.host, settings.proxy.port, deadline)
                                            : connectDirect(host, port, deadline);
                if (tunnel) {
                    TunnelChannel channel(*this, deadline);
                    ProxyTunnel::open(channel, settings.proxy, host, port);
                }
                // Set only once the tunnel stands, so sendBytes() and the receivers refuse to work
                // on a half-open connection. Bytes that came in behind the proxy's last reply stay
                // in m_buffer for the next reader.
                m_connected = true;
                status(SocketReason::Connect, tunnel ? QStringLiteral("%1:%2").arg(host).arg(port) : peer);
            } catch (...) {
                // Also closes the descriptor that tryAddress() leaves open when an abort makes it
                // throw.
                closeDescriptor();
                m_buffer.clear();
                m_readPos = m_scanPos = 0;
                throw;
            }
            return true;
        },
        false);
}

QString BlockSocket::connectDirect(const QString &host, quint16 port, Clock::time_point deadline)
{
    status(SocketReason::ResolvingBegin, QStringLiteral("%1:%2").arg(host).arg(port));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    AddressList addresses;
    const int resolved =
        getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &addresses.first);
    if (resolved != 0) {
        const QString reason =
            resolved == EAI_SYSTEM ? systemText(errno) : QString::fromLocal8Bit(gai_strerror(resolved));
        throw SocketError(EHOSTUNREACH, QStringLiteral("Cannot resolve %1: %2").arg(host, reason));
    }
    // abort() cannot interrupt getaddrinfo(), so an abort during the lookup takes effect here.
    if (m_aborted.load())
        throw abortedError();
    status(SocketReason::ResolvingEnd, endpointText(addresses.first->ai_addr, addresses.first->ai_addrlen));

    int error = ETIMEDOUT;
    for (const addrinfo *address = addresses.first; address != nullptr; address = address->ai_next) {
        // Each failed try overwrites error, so when all addresses fail the caller sees the reason
        // of the last one tried.
        if (tryAddress(address->ai_addr, address->ai_addrlen, address->ai_family, deadline, error))
            return endpointText(address->ai_addr, address->ai_addrlen);
        // With a limit of 60000 ms, an address that refuses after 10 ms leaves almost all of it to
        // the next one; once the time is used up, the rest of the list is not tried.
        if (Clock::now() >= deadline)
            break;
    }
    throw systemError(error);
}

bool BlockSocket::tryAddress(const sockaddr *address, socklen_t length, int family, Clock::time_point deadline,
                             int &error)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return false;
    }
    {
        // Published before connecting, so that abort() can shut the attempt down. An abort that
        // came just earlier found no descriptor, but its flag is seen by waitFor().
        std::lock_guard guard(m_descriptorMutex);
        m_fd = fd;
    }
    status(SocketReason::SocketCreate, family == AF_INET6 ? QStringLiteral("IPv6") : QStringLiteral("IPv4"));
    if (::connect(fd, address, length) == 0)
        return true;
    // EINPROGRESS is the normal answer of a non-blocking connect; any other error rules this
    // address out and the next may be tried.
    if (errno != EINPROGRESS) {
        error = errno;
        closeDescriptor();
        return false;
    }
    switch (waitFor(POLLOUT, deadline)) {
    case Wait::Aborted: throw abortedError();
    case Wait::TimedOut:
        error = ETIMEDOUT;
        closeDescriptor();
        return false;
    case Wait::Ready: break;
    }
    // A writable socket means only that the attempt has ended, for better or worse; SO_ERROR holds
    // the outcome, 0 being success.
    int socketError = 0;
    socklen_t size = sizeof socketError;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &size) != 0)
        socketError = errno;
    if (socketError == 0)
        return true;
    error = socketError;
    closeDescriptor();
    return false;
}

// --- TLS ---

bool BlockSocket::startTls()
{
    return guarded(
        [&] {
            requireConnection();
            if (isTlsActive())
                throw SocketError(EISCONN, QStringLiteral("TLS is already active"));
            // Whatever arrived before the handshake is unprotected: drop it.
            m_buffer.clear();
            m_readPos = m_scanPos = 0;
            m_pendingLineFeed = false;
            m_readCameShort = false;
            const Config settings = config();
            // A session left from a failed handshake is destroyed before the new one is created on
            // the same descriptor.
            m_tls.reset();
            // m_host is the name given to connect(), not the proxy's, so the session deals with
            // the real server's name even through a tunnel.
            m_tls = std::make_unique<TlsSession>(m_fd, settings.tls, m_host);
            handshake(deadlineAfter(settings.connectionTimeout));
            return true;
        },
        false);
}

void BlockSocket::handshake(Clock::time_point deadline)
{
    // Each call takes the handshake as far as it can and says what it needs next; awaitTls() waits
    // for that or throws.
    for (TlsSession::Result result = m_tls->handshake(); result != TlsSession::Result::Done;
         result = m_tls->handshake())
        awaitTls(result, deadline);
}

void BlockSocket::awaitTls(TlsSession::Result result, Clock::time_point deadline)
{
    // The wait follows what the session asks for, not the direction of the caller: a TLS write may
    // need to read first, and a read may need to write.
    switch (result) {
    case TlsSession::Result::Done: return;
    case TlsSession::Result::WantRead: awaitReady(POLLIN, deadline); return;
    case TlsSession::Result::WantWrite: awaitReady(POLLOUT, deadline); return;
    case TlsSession::Result::Closed: throw closedError();
    case TlsSession::Result::Failed: throw SocketError(EPROTO, m_tls->errorText());
    }
}

// A session object alone is not enough: it exists during the handshake and after a failed one.
bool BlockSocket::isTlsActive() const { return m_tls && m_tls->isEstablished(); }

long BlockSocket::verifyResult() const { return m_tls ? m_tls->verifyResult() : 1; }

QString BlockSocket::verifyResultText() const { return m_tls ? m_tls->verifyResultText() : QString(); }

QString BlockSocket::sslVersion() const { return m_tls ? m_tls->sslVersion() : QString(); }

QString BlockSocket::cipherName() const { return m_tls ? m_tls->cipherName() : QString(); }

int BlockSocket::cipherBits() const { return m_tls ? m_tls->cipherBits() : 0; }

int BlockSocket::cipherAlgBits() const { return m_tls ? m_tls->cipherAlgBits() : 0; }

QString BlockSocket::peerName() const { return m_tls ? m_tls->peerName() : QString(); }

// --- close and abort ---

void BlockSocket::close()
{
    // After an abort the socket is already shut down, so no farewell is attempted.
    if (m_tls && m_fd >= 0 && !m_aborted.load())
        m_tls->shutdown();
    m_tls.reset();
    closeDescriptor();
    m_connected = false;
    m_buffer.clear();
    m_readPos = m_scanPos = 0;
    m_pendingLineFeed = false;
    m_readCameShort = false;
    // Sent last, so the hook sees the socket in its closed state.
    status(SocketReason::SocketClose, QString());
}

void BlockSocket::abort()
{
    {
        // Flag and shutdown() share the lock with tryAddress(): a new descriptor is either there
        // in time to be shut down or is published after the flag is set.
        std::lock_guard guard(m_descriptorMutex);
        m_aborted.store(true);
        if (m_fd >= 0)
            ::shutdown(m_fd, SHUT_RDWR);
    }
    // The count stays in the eventfd until resetAbort() reads it, so a wait that starts later
    // wakes as well.
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

void BlockSocket::resetAbort()
{
    std::lock_guard guard(m_descriptorMutex);
    m_aborted.store(false);
    // One read takes the whole counter back to 0, however many aborts added to it. A connection
    // that abort() shut down stays unusable; a new connect() is needed.
    quint64 count = 0;
    [[maybe_unused]] const ssize_t read = ::read(m_wakeFd, &count, sizeof count);
}

// --- sending ---

bool BlockSocket::sendBytes(QByteArrayView data)
{
    return guarded(
        [&] {
            requireConnection();
            // The deadline covers the whole of data, not each piece of it.
            sendAll(data, deadlineAfter(configValue(&Config::sendTimeout)), true);
            return true;
        },
        false);
}

void BlockSocket::sendAll(QByteArrayView data, Clock::time_point deadline, bool monitored)
{
    qsizetype done = 0;
    while (done < data.size()) {
        if (m_aborted.load())
            throw abortedError();
        const char *from = data.data() + done;
        const auto size = static_cast<std::size_t>(data.size() - done);
        // Tests for the session, not isTlsActive(): one whose handshake failed still takes this
        // branch, so its data never goes out in the clear.
        if (m_tls) {
            std::size_t written = 0;
            const TlsSession::Result result = m_tls->write(from, size, written);
            // Counted before the wait. If nothing was written, the next pass offers the same
            // pointer and size again, as a repeated TLS write expects.
            done += static_cast<qsizetype>(written);
            awaitTls(result, deadline);
            continue;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE that would end the process.
        const ssize_t sent = ::send(m_fd, from, size, MSG_NOSIGNAL);
        if (sent >= 0)
            done += sent;
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            awaitReady(POLLOUT, deadline);
        else if (errno != EINTR)
            throw systemError(errno);
    }
    // Told once, after all of it has been handed over; a send that fails midway is not shown to
    // the traffic hook.
    if (monitored)
        monitor(true, data);
}

// --- receiving ---

QByteArray BlockSocket::recvLine(int timeoutMilliseconds)
{
    return guarded(
        [&] {
            requireConnection();
            return readLine(deadlineAfter(timeoutMilliseconds), true, configValue(&Config::maxLineLength));
        },
        QByteArray());
}

QByteArray BlockSocket::recvLineKept(int timeoutMilliseconds, qsizetype keep, qint64 &length)
{
    // Set outside guarded() too, so the caller gets 0 even if the operation fails before reading
    // starts.
    length = 0;
    return guarded(
        [&] {
            requireConnection();
            return readLineKept(deadlineAfter(timeoutMilliseconds), keep, length);
        },
        QByteArray());
}

QByteArray BlockSocket::recvBytes(qsizetype count, int timeoutMilliseconds, int totalMilliseconds)
{
    return guarded(
        [&] {
            requireConnection();
            return readBytes(count, deadlineAfter(totalMilliseconds), timeoutMilliseconds, true);
        },
        QByteArray());
}

// Settles a line that ended at a CR with nothing behind it. If "OK\r" came first and "\nNEXT"
// follows, the LF is dropped here; any other byte proves a lone CR and is kept. With no unread
// byte the question stays open, and the readers call fill() before looking at data.
void BlockSocket::skipPendingLineFeed()
{
    if (m_pendingLineFeed && m_readPos < m_buffer.size()) {
        if (m_buffer.at(m_readPos) == '\n')
            ++m_readPos;
        m_scanPos = std::max(m_scanPos, m_readPos);
        m_pendingLineFeed = false;
    }
}

QByteArray BlockSocket::readLine(Clock::time_point deadline, bool monitored, qsizetype maxLength)
{
    for (;;) {
        skipPendingLineFeed();
        if (!m_pendingLineFeed) {
            const char *data = m_buffer.constData();
            const qsizetype size = m_buffer.size();
            // Starts behind the bytes already searched, so a long line that comes in many pieces
            // is not scanned from its beginning each time.
            for (qsizetype i = std::max(m_scanPos, m_readPos); i < size; ++i) {
                if (data[i] != '\n' && data[i] != '\r')
                    continue;
                QByteArray line(data + m_readPos, i - m_readPos);
                passLineEnd(i);
                return line;
            }
            // If fill() then times out, the partial line stays in the buffer and a later call goes
            // on from here.
            m_scanPos = size;
            // Without this limit, a peer that never sends a line end could make the buffer grow
            // without bound.
            if (size - m_readPos > maxLength)
                throw SocketError(EMSGSIZE, QStringLiteral("Received line is longer than %1 bytes").arg(maxLength));
        }
        fill(deadline, monitored);
    }
}

// For "AB\r\nC" and i = 2 the next line starts at 4; for "AB\rC" it starts at 3.
void BlockSocket::passLineEnd(qsizetype i)
{
    const char *data = m_buffer.constData();
    if (data[i] == '\n') {
        m_readPos = i + 1;
    } else if (i + 1 < m_buffer.size()) {
        m_readPos = data[i + 1] == '\n' ? i + 2 : i + 1;
    } else {
        m_readPos = i + 1; // an LF may still follow
        // The line is returned without waiting for the possible LF, because a peer that ends lines
        // with a lone CR may send nothing more until it is answered.
        m_pendingLineFeed = true;
    }
    m_scanPos = m_readPos;
}

QByteArray BlockSocket::readLineKept(Clock::time_point deadline, qsizetype keep, qint64 &length)
{
    QByteArray kept;
    length = 0;
    // Counts every byte but copies only while there is room. With keep = 10 and a line arriving as
    // 8 and 4 bytes, the first piece is kept whole, the second gives 2, and length becomes 12.
    auto take = [&](qsizetype from, qsizetype to) {
        length += to - from;
        const qsizetype room = keep - kept.size();
        if (room > 0)
            kept.append(m_buffer.constData() + from, std::min(room, to - from));
    };
    for (;;) {
        skipPendingLineFeed();
        if (!m_pendingLineFeed) {
            const char *data = m_buffer.constData();
            const qsizetype size = m_buffer.size();
            for (qsizetype i = std::max(m_scanPos, m_readPos); i < size; ++i) {
                if (data[i] != '\n' && data[i] != '\r')
                    continue;
                take(m_readPos, i);
                passLineEnd(i);
                return kept;
            }
            // No line end yet: what has come is taken now, so the buffer holds
            // no more than one piece of a long line.
            take(m_readPos, size);
            // Marks all of it as read, so makeRoom() frees the space. After a time-out these bytes
            // are gone, unlike in readLine().
            m_readPos = m_scanPos = size;
        }
        fill(deadline, true);
    }
}

QByteArray BlockSocket::readBytes(qsizetype count, Clock::time_point deadline, int stallMilliseconds, bool monitored)
{
    if (count <= 0)
        return {};
    for (;;) {
        // Otherwise the LF of a line just read would count as the first of the bytes.
        skipPendingLineFeed();
        if (!m_pendingLineFeed && m_buffer.size() - m_readPos >= count) {
            QByteArray bytes(m_buffer.constData() + m_readPos, count);
            m_readPos += count;
            // May already lie further on if an earlier line read timed out; those bytes are known
            // to hold no line end.
            m_scanPos = std::max(m_scanPos, m_readPos);
            return bytes;
        }
        // The stall limit starts anew with each fill(), while deadline stays fixed: with 30000 and
        // no total, the data may take hours as long as no gap reaches 30 seconds.
        fill(std::min(deadline, deadlineAfter(stallMilliseconds)), monitored);
    }
}

void BlockSocket::makeRoom()
{
    // What was read goes first: the unread rest is at most a line or a piece
    // being gathered, so moving it is cheap.
    const qsizetype unread = m_buffer.size() - m_readPos;
    if (m_readPos > 0) {
        if (unread > 0)
            std::memmove(m_buffer.data(), m_buffer.constData() + m_readPos, std::size_t(unread));
        m_buffer.truncate(unread);
        // Keeps pointing at the same byte: with m_readPos 60 and m_scanPos 80 in 100 bytes, 40
        // remain and the search resumes at 20.
        m_scanPos = std::max<qsizetype>(0, m_scanPos - m_readPos);
        m_readPos = 0;
    }
    // One block of ChunkSize per connection, as many connections read at
    // once; only a line longer than that grows it, doubling, and once the
    // line is read the buffer shrinks back.
    const qsizetype capacity = m_buffer.capacity();
    if (capacity - unread < qsizetype(MinRead)) {
        // The first read goes from nothing to 32768. With 20000 bytes unread in that block only
        // 12768 are free, less than MinRead, so it grows to 65536.
        m_buffer.reserve(std::max(qsizetype(ChunkSize), 2 * capacity));
    } else if (capacity > qsizetype(ChunkSize) && unread <= qsizetype(ChunkSize - MinRead)) {
        // Shrinks only when at least MinRead stays free in the smaller block; otherwise the next
        // call would have to grow it again.
        QByteArray smaller;
        smaller.reserve(qsizetype(ChunkSize));
        smaller.append(m_buffer);
        m_buffer.swap(smaller);
    }
}

void BlockSocket::fill(Clock::time_point deadline, bool monitored)
{
    makeRoom();
    // A read that got less than it asked for has most likely emptied the
    // socket: the next one waits for data first instead of failing once.
    // (A TLS read gives one record at a time, so it is never taken as short.)
    if (m_readCameShort)
        awaitReady(POLLIN, deadline);
    const qsizetype kept = m_buffer.size();
    const auto room = static_cast<std::size_t>(m_buffer.capacity() - kept);
    // Opens the spare capacity as writable space, so the data lands in the buffer without a second
    // copy. Until the size is corrected below, the tail holds no valid data.
    m_buffer.resize(m_buffer.capacity());
    char *chunk = m_buffer.data() + kept;
    std::size_t received = 0;
    try {
        while (received == 0) {
            if (m_aborted.load())
                throw abortedError();
            if (m_tls) {
                // Reads first and waits only if told to: the session may hold decrypted bytes that
                // poll() on the socket would not show.
                awaitTls(m_tls->read(chunk, room, received), deadline);
                continue;
            }
            // makeRoom() leaves at least MinRead free, so a result of 0 can only mean that the
            // peer has closed.
            const ssize_t got = ::recv(m_fd, chunk, room, 0);
            if (got > 0)
                received = static_cast<std::size_t>(got);
            else if (got == 0)
                throw closedError();
            else if (errno == EAGAIN || errno == EWOULDBLOCK)
                awaitReady(POLLIN, deadline);
            else if (errno != EINTR)
                throw systemError(errno);
        }
    } catch (...) {
        // Cuts the unfilled tail off again, so that bytes never received cannot be taken for data;
        // what was unread before stays.
        m_buffer.resize(kept);
        throw;
    }
    // With room for 32768 and 1200 received, the next fill() polls first and saves a recv() that
    // would most likely give EAGAIN.
    m_readCameShort = !m_tls && received < room;
    m_buffer.resize(kept + static_cast<qsizetype>(received));
    if (monitored)
        monitor(false, QByteArrayView(m_buffer.constData() + kept, static_cast<qsizetype>(received)));
}
