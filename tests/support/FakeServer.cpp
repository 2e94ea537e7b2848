/*
 * Plays a scripted conversation with a client over a loopback socket, plain or TLS. The test
 * chains calls such as sendLine() and expectLine(), each of which stores a step, then calls
 * start(); run() carries the steps out in order on its own thread against one Connection. The
 * first mismatch or lost connection throws StepFailure, which ends the script and is kept for
 * failures(). m_mutex guards what both threads touch: the stop and finish flags, the descriptor of
 * the current connection and the recorded lines and failures.
 */
#include "support/FakeServer.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace {

// Thrown by a step or by Connection and caught in run(), so it does not leave the server's thread.
struct StepFailure
{
    QString what;
};

// Makes control and non-ASCII bytes visible in messages: "OK\r\n" becomes "OK%0D%0A". '%' is
// missing from the list of kept characters, so it shows as "%25" and stays unambiguous.
QString shown(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding(" !\"#$&'()*+,-./:;<=>?@[\\]^_`{|}~"));
}

} // namespace

// The accepted connection, plain or TLS, with a small receive buffer.
class FakeServer::Connection
{
public:
    explicit Connection(FakeServer &server) : m_server(server) {}
    ~Connection() { close(); }

    // Lets a script start without an explicit accept: the first step that needs a client waits for
    // one, as does such a step after closeConnection().
    void ensureOpen()
    {
        if (m_fd < 0)
            accept();
    }

    void accept()
    {
        close();
        // Blocks until a client comes; the destructor's shutdown of the listening socket makes it
        // fail and so ends the wait.
        const int fd = ::accept4(m_server.m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            throw StepFailure{QStringLiteral("no connection accepted")};
        std::lock_guard guard(m_server.m_mutex);
        // The destructor may have run its shutdown between accept4() and the lock. It could not
        // know this descriptor, so the connection has to be given up here or the join would wait
        // for the client.
        if (m_server.m_stopping) {
            ::close(fd);
            throw StepFailure{QStringLiteral("stopped")};
        }
        m_fd = m_server.m_connectionFd = fd;
    }

    void close()
    {
        if (m_ssl != nullptr) {
            // Goes before the descriptor is closed. No SSL_shutdown() is made, so a TLS client
            // sees the connection end without a close notification.
            SSL_free(m_ssl);
            m_ssl = nullptr;
        }
        if (m_fd >= 0) {
            // Held over both the reset and the close, so the destructor cannot shut down a
            // descriptor number that has been closed and perhaps reused.
            std::lock_guard guard(m_server.m_mutex);
            m_server.m_connectionFd = -1;
            ::close(m_fd);
            m_fd = -1;
        }
        // Leftover bytes of one client must not be read as input from the next.
        m_buffer.clear();
    }

    void write(const QByteArray &bytes)
    {
        ensureOpen();
        qsizetype done = 0;
        while (done < bytes.size()) {
            const int size = int(bytes.size() - done);
            const long written = m_ssl != nullptr ? SSL_write(m_ssl, bytes.constData() + done, size)
                                                  : ::send(m_fd, bytes.constData() + done, size_t(size), MSG_NOSIGNAL);
            if (written <= 0)
                throw StepFailure{QStringLiteral("cannot send %1").arg(shown(bytes))};
            done += written;
        }
    }

    QByteArray readLine()
    {
        ensureOpen();
        for (;;) {
            // One read may bring several lines or part of one: after "a\r\nb" this returns "a" and
            // "b" stays buffered for the next call.
            const qsizetype end = m_buffer.indexOf('\n');
            if (end >= 0) {
                QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                if (line.endsWith('\r'))
                    line.chop(1);
                return line;
            }
            if (!fill())
                throw StepFailure{QStringLiteral("connection closed while a line was expected")};
        }
    }

    QByteArray readBytes(qsizetype count)
    {
        ensureOpen();
        while (m_buffer.size() < count) {
            if (!fill())
                throw StepFailure{QStringLiteral("connection closed while %1 bytes were expected").arg(count)};
        }
        QByteArray bytes = m_buffer.left(count);
        m_buffer.remove(0, count);
        return bytes;
    }

    // Reads and drops everything until the client closes or the server stops.
    void drain()
    {
        if (m_fd < 0)
            return;
        m_buffer.clear();
        while (fill())
            m_buffer.clear();
    }

    // Neither reads nor writes until the client closes or the server stops.
    void waitForHangUp()
    {
        // POLLRDHUP fires when the peer closes or the destructor shuts the socket down, but not
        // for arriving data, which stays unread.
        pollfd descriptor{m_fd, POLLRDHUP, 0};
        while (::poll(&descriptor, 1, -1) < 0 && errno == EINTR) {
        }
    }

    void startTls(const TestCertificates::Identity &identity)
    {
        ensureOpen();
        // Builds a context for this one connection. The context and the SSL object hold their own
        // references, so the certificate, key and context can be released before the handshake.
        SSL_CTX *context = SSL_CTX_new(TLS_server_method());
        BIO *certificateText =
            BIO_new_mem_buf(identity.certificatePem.constData(), int(identity.certificatePem.size()));
        BIO *keyText = BIO_new_mem_buf(identity.privateKeyPem.constData(), int(identity.privateKeyPem.size()));
        X509 *certificate = PEM_read_bio_X509(certificateText, nullptr, nullptr, nullptr);
        EVP_PKEY *key = PEM_read_bio_PrivateKey(keyText, nullptr, nullptr, nullptr);
        const bool usable = certificate != nullptr && key != nullptr
                            && SSL_CTX_use_certificate(context, certificate) == 1
                            && SSL_CTX_use_PrivateKey(context, key) == 1;
        X509_free(certificate);
        EVP_PKEY_free(key);
        BIO_free(certificateText);
        BIO_free(keyText);
        if (usable) {
            m_ssl = SSL_new(context);
            SSL_set_fd(m_ssl, m_fd);
        }
        SSL_CTX_free(context);
        // Plain bytes received earlier must not pass for decrypted ones. The handshake reads from
        // the socket, so the client has to wait for its cue before it sends the first TLS message.
        m_buffer.clear();
        // Empties this thread's error queue so that an older entry is not reported as the reason
        // of a failed handshake.
        ERR_clear_error();
        if (!usable || SSL_accept(m_ssl) != 1) {
            char reason[256] = "";
            ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
            throw StepFailure{QStringLiteral("TLS handshake failed: %1").arg(QString::fromLatin1(reason))};
        }
    }

private:
    bool fill()
    {
        char chunk[4096];
        const long got = m_ssl != nullptr ? SSL_read(m_ssl, chunk, sizeof chunk) : ::recv(m_fd, chunk, sizeof chunk, 0);
        // An orderly close and an error look the same to callers: no more bytes.
        if (got <= 0)
            return false;
        m_buffer.append(chunk, got);
        return true;
    }

    FakeServer &m_server;
    int m_fd = -1;
    SSL *m_ssl = nullptr;
    QByteArray m_buffer;
};

// Already listens when the constructor returns, so a client may connect before start() and wait in
// the backlog. Port 0 lets the system pick a free one.
FakeServer::FakeServer()
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::listen(m_listenFd, 8) != 0
        || ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("FakeServer: cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
}

FakeServer::~FakeServer()
{
    {
        // The flag and the shutdowns share one lock, so accept() either sees the flag or has
        // published its descriptor for the shutdown below.
        std::lock_guard guard(m_mutex);
        m_stopping = true;
        ::shutdown(m_listenFd, SHUT_RDWR);
        if (m_connectionFd >= 0)
            ::shutdown(m_connectionFd, SHUT_RDWR);
    }
    // Wakes pause() and trickle(), which sleep on the condition and not on a socket.
    m_changed.notify_all();
    // False when start() was not called.
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listenFd);
}

FakeServer &FakeServer::add(Step step)
{
    // run() walks this list without a lock, so the script must be complete before start().
    m_steps.push_back(std::move(step));
    return *this;
}

FakeServer &FakeServer::send(const QByteArray &bytes)
{
    // Captured by value, since the step runs later, when the caller's argument may be gone.
    return add([bytes](Connection &connection) { connection.write(bytes); });
}

FakeServer &FakeServer::sendLine(const QByteArray &line) { return send(line + "\r\n"); }

FakeServer &FakeServer::expectLine(const QByteArray &line)
{
    return add([this, line](Connection &connection) {
        const QByteArray received = connection.readLine();
        {
            std::lock_guard guard(m_mutex);
            // Stored before the comparison, so receivedLines() also shows the line that did not
            // match.
            m_receivedLines << received;
        }
        if (received != line)
            throw StepFailure{
                QStringLiteral("expected line \"%1\", received \"%2\"").arg(shown(line), shown(received))};
    });
}

FakeServer &FakeServer::expectBytes(const QByteArray &bytes)
{
    return add([bytes](Connection &connection) {
        // Takes exactly as many bytes as expected and leaves the rest buffered; unlike lines, they
        // are not recorded.
        const QByteArray received = connection.readBytes(bytes.size());
        if (received != bytes)
            throw StepFailure{QStringLiteral("expected bytes %1, received %2").arg(shown(bytes), shown(received))};
    });
}

FakeServer &FakeServer::readLine()
{
    return add([this](Connection &connection) {
        const QByteArray received = connection.readLine();
        std::lock_guard guard(m_mutex);
        m_receivedLines << received;
    });
}

FakeServer &FakeServer::pause(std::chrono::milliseconds duration)
{
    return add([this, duration](Connection &) {
        std::unique_lock guard(m_mutex);
        // Ends early when the server stops. It does not accept a client, so a pause at the start
        // delays the first accept.
        m_changed.wait_for(guard, duration, [this] { return m_stopping; });
    });
}

FakeServer &FakeServer::trickle(const QByteArray &bytes, std::chrono::milliseconds interval)
{
    return add([this, bytes, interval](Connection &connection) {
        for (const char byte : bytes) {
            // Written without the lock, because write() may have to accept, which takes the same
            // mutex. The wait follows each byte, the last included: 5 bytes at 10 ms take about 50
            // ms.
            connection.write(QByteArray(1, byte));
            std::unique_lock guard(m_mutex);
            if (m_changed.wait_for(guard, interval, [this] { return m_stopping; }))
                return;
        }
    });
}

FakeServer &FakeServer::stall()
{
    return add([](Connection &connection) {
        connection.ensureOpen();
        // The script goes on with its next step once the client has hung up.
        connection.waitForHangUp();
    });
}

FakeServer &FakeServer::closeConnection()
{
    return add([](Connection &connection) {
        // Accepts first if needed, so a script of just this step gives the client a connection
        // that closes at once.
        connection.ensureOpen();
        connection.close();
    });
}

FakeServer &FakeServer::acceptNext()
{
    // Drops the current connection, if there is one, and then waits for the next client.
    return add([](Connection &connection) { connection.accept(); });
}

FakeServer &FakeServer::startTls(const TestCertificates::Identity &identity)
{
    return add([identity](Connection &connection) { connection.startTls(identity); });
}

void FakeServer::start()
{
    m_thread = std::thread([this] { run(); });
}

void FakeServer::run()
{
    // A client that has gone must not kill the test with SIGPIPE (TLS writes use
    // write(2)); a signal pending for this thread dies with it.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    Connection connection(*this);
    bool failed = false;
    for (const Step &step : m_steps) {
        try {
            step(connection);
        } catch (const StepFailure &failure) {
            fail(failure.what);
            failed = true;
            break;
        }
    }
    {
        std::lock_guard guard(m_mutex);
        // Set after a failure too, so a true waitFinished() means the script has ended, not that
        // it succeeded; failures() tells that.
        m_finished = true;
    }
    m_changed.notify_all();
    // Closing at once keeps a client from waiting for an answer that will not come. After a full
    // script the connection stays open and is read until the client leaves, and since the finish
    // is announced first, a waiting test need not close its client.
    if (failed)
        connection.close();
    else
        connection.drain();
}

void FakeServer::fail(const QString &what)
{
    std::lock_guard guard(m_mutex);
    // Once the server is stopping, its own shutdowns break the running step, which says nothing
    // about the client.
    if (!m_stopping)
        m_failures << what;
}

bool FakeServer::waitFinished(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(m_mutex);
    // Returns the flag's state after the wait, so a script that ended before the call gives true
    // immediately.
    return m_changed.wait_for(guard, timeout, [this] { return m_finished; });
}

bool FakeServer::finished() const
{
    std::lock_guard guard(m_mutex);
    return m_finished;
}

QStringList FakeServer::failures() const
{
    std::lock_guard guard(m_mutex);
    return m_failures;
}

QList<QByteArray> FakeServer::receivedLines() const
{
    std::lock_guard guard(m_mutex);
    return m_receivedLines;
}
