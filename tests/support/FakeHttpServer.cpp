/*
 * Listens on a loopback port and answers each connection with what the handler returns. The
 * constructor opens the socket and starts a thread in run(), which accepts a client, lets serve()
 * read, record and answer one request, and closes the connection before accepting the next. Socket
 * waits go through waitReady(), which looks at m_stopping between short polls, so the destructor
 * can end them. The recorded requests are shared with the test's thread and guarded by m_mutex.
 */
#include "support/FakeHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// The longest a single poll sleeps, and so roughly how late a waiting thread notices the stop
// flag.
constexpr int pollStepMs = 20;
// Checked before each read, so a head can pass this limit by at most one 4096 byte buffer.
constexpr qsizetype maxRequestHead = 64 * 1024;
// 256 MiB, or 4096 chunks of 64 KiB, which bounds the answer when the client never gives up.
constexpr qint64 maxEndlessBytes = qint64(256) << 20;

// Waits until the descriptor is ready or the server stops; false when stopping.
bool waitReady(int fd, short events, const std::atomic<bool> &stopping)
{
    while (!stopping.load()) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, pollStepMs);
        if (ready > 0)
            return true;
        // A timeout (0) or an interrupted poll goes round again and rereads the stop flag; other
        // errors end the wait.
        if (ready < 0 && errno != EINTR)
            return false;
    }
    return false;
}

bool writeAll(int fd, const char *data, qsizetype size, const std::atomic<bool> &stopping)
{
    while (size > 0) {
        if (!waitReady(fd, POLLOUT, stopping))
            return false;
        // MSG_NOSIGNAL turns a vanished client into an error result instead of a SIGPIPE that
        // would end the test process. A short send is continued by the loop.
        const ssize_t sent = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

} // namespace

QByteArray FakeHttpServer::Request::header(const QByteArray &name) const
{
    for (const QByteArray &line : headerLines) {
        // Splits at the first colon, so "Host: a:80" gives "a:80"; a line without a name before
        // the colon is skipped.
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

FakeHttpServer::FakeHttpServer(Handler handler) : m_handler(std::move(handler))
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which lets the system choose a free one; getsockname() then tells which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listenFd, 16) != 0
        || ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("FakeHttpServer: cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
    // Started last, because run() needs the listening socket.
    m_thread = std::thread([this] { run(); });
}

FakeHttpServer::~FakeHttpServer()
{
    m_stopping.store(true);
    // Joined before the socket is closed, so that run() cannot poll or accept on a closed
    // descriptor.
    m_thread.join();
    ::close(m_listenFd);
}

QList<FakeHttpServer::Request> FakeHttpServer::requests() const
{
    std::lock_guard guard(m_mutex);
    return m_requests;
}

FakeHttpServer::Reply FakeHttpServer::reply(int code, const QByteArray &reason, const QByteArray &body,
                                            const QList<QByteArray> &headerLines)
{
    // reply(200, "OK", "hi") sends "Content-Length: 2" and then "hi"; the length is always added
    // here, so headerLines should not bring its own.
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(code) + ' ' + reason + "\r\n";
    for (const QByteArray &line : headerLines)
        bytes += line + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return {bytes, Action::Respond};
}

void FakeHttpServer::run()
{
    while (waitReady(m_listenFd, POLLIN, m_stopping)) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        serve(fd);
        ::close(fd);
    }
}

bool FakeHttpServer::readRequest(int fd, Request &request)
{
    QByteArray head;
    while (!head.contains("\r\n\r\n")) {
        if (head.size() > maxRequestHead || !waitReady(fd, POLLIN, m_stopping))
            return false;
        char buffer[4096];
        const ssize_t received = ::recv(fd, buffer, sizeof buffer, 0);
        if (received <= 0)
            return false;
        head.append(buffer, received);
    }
    // Bytes after the blank line are dropped. Splitting at '\n' leaves a '\r' on each line, which
    // the trimming removes.
    QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    // "GET /a HTTP/1.1" gives the method "GET" and the target "/a"; value() yields an empty text
    // for a missing word.
    const QList<QByteArray> words = lines.takeFirst().split(' ');
    request.method = words.value(0);
    request.target = words.value(1);
    request.headerLines = lines;
    return true;
}

void FakeHttpServer::serve(int fd)
{
    Request request;
    if (!readRequest(fd, request))
        return;
    {
        // Recorded before the handler runs, so a client that has its answer finds its request in
        // requests(). The lock ends with this block, which lets the handler call requests()
        // itself.
        std::lock_guard guard(m_mutex);
        m_requests.append(request);
    }
    const Reply answer = m_handler(request);
    if (!writeAll(fd, answer.bytes.constData(), answer.bytes.size(), m_stopping))
        return;
    if (answer.action == Action::Stall) {
        // Until the client closes (or the server stops).
        char buffer[256];
        // What the client still sends is read and dropped; recv() returns 0 once it closes.
        while (waitReady(fd, POLLIN, m_stopping) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    } else if (answer.action == Action::Endless) {
        const QByteArray chunk(64 * 1024, 'x');
        for (qint64 sent = 0; sent < maxEndlessBytes; sent += chunk.size())
            if (!writeAll(fd, chunk.constData(), chunk.size(), m_stopping))
                break;
    }
    ::shutdown(fd, SHUT_WR);
}
