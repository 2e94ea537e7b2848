/*
 * Drives a blocking TCP socket against scripted servers on the loopback address: reading lines and
 * byte counts from one stream, reporting through hooks, error codes, time limits and aborting from
 * another thread. A server's script is laid down before start(), and the socket then plays the
 * client on the test's own thread. Failures arrive as SocketError exceptions with errno values as
 * codes; with raising switched off, the code is read from lastError() instead. An abort wakes the
 * blocked thread, holds until resetAbort() and leaves closing to the thread that uses the socket.
 */
#include "NetworkTestHelpers.h"

#include "support/FakeServer.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A loopback listener whose accept queue is full, so that a further connect
// gets no answer at all: the SYN is dropped.
class FullBacklogListener
{
public:
    FullBacklogListener()
    {
        m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so bind picks a free one and getsockname reads it back for the
        // connects below.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), length);
        ::listen(m_listenFd, 0);
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Connect until one attempt stays unanswered: the queue is full then.
        for (int attempt = 0; attempt < 32; ++attempt) {
            // Non-blocking, so connect returns at once and the poll below decides whether an
            // answer came.
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(fd, reinterpret_cast<sockaddr *>(&address), length);
            pollfd descriptor{fd, POLLOUT, 0};
            // Zero means that nothing happened within 100 ms: the listener no longer answers. This
            // last socket is closed here and does not join the list.
            if (::poll(&descriptor, 1, 100) == 0) {
                ::close(fd);
                return;
            }
            // Nobody accepts these connections, so each one goes on filling a place in the queue.
            m_clients.push_back(fd);
        }
        ADD_FAILURE() << "the listener's queue never filled";
    }
    ~FullBacklogListener()
    {
        for (const int fd : m_clients)
            ::close(fd);
        ::close(m_listenFd);
    }
    quint16 port() const { return m_port; }

private:
    int m_listenFd = -1;
    quint16 m_port = 0;
    // Owned sockets, kept open for the life of the listener and closed by the destructor.
    std::vector<int> m_clients;
};

// Starts a thread that aborts the socket after the delay. The socket is held by reference, so the
// caller must join the thread before the socket goes; a thread destroyed unjoined would end the
// whole program.
std::thread abortAfter(BlockSocket &socket, std::chrono::milliseconds delay)
{
    return std::thread([&socket, delay] {
        std::this_thread::sleep_for(delay);
        socket.abort();
    });
}

quint16 closedPort()
{
    FakeServer server; // listens, and closes its port again when it goes
    return server.port();
}

} // namespace

TEST(BlockSocket, ReadsLinesEndedByCrLfLfOrCrAlsoAcrossPieces)
{
    FakeServer server;
    // A CR at the end of a piece may be a whole line end or half of a CR LF. After "a" the LF
    // comes in the next piece and must not count as an extra empty line; after "b" no LF follows,
    // so "c" must keep its first byte.
    server.send("one\r\ntwo\nthree\rfour\r\n\r\n").send("a\r").pause(30ms).send("\nb\r").pause(30ms).send("c\n");
    server.start();
    BlockSocket socket;
    socket.connect(QStringLiteral("127.0.0.1"), server.port());
    QList<QByteArray> lines;
    for (int i = 0; i < 8; ++i)
        lines << socket.recvLine(5000);
    EXPECT_EQ(lines, (QList<QByteArray>{"one", "two", "three", "four", "", "a", "b", "c"}));
}

TEST(BlockSocket, ReadsExactByteCountsBetweenLines)
{
    FakeServer server;
    static const char reply[] = "* 1 FETCH {6}\r\nab\r\n\0c)\r\n* 2 {0}\r\n\r\n";
    // The length is given because the data holds a zero byte, at which a plain C string would end.
    // The - 1 leaves out the literal's own terminator.
    server.send(QByteArray(reply, sizeof reply - 1));
    server.start();
    BlockSocket socket;
    socket.connect(QStringLiteral("127.0.0.1"), server.port());
    EXPECT_EQ(socket.recvLine(5000), "* 1 FETCH {6}");
    // The six bytes are a, b, CR, LF, zero and c: a counted read must treat line ends and zero
    // bytes as plain data.
    EXPECT_EQ(socket.recvBytes(6, 5000), QByteArray("ab\r\n\0c", 6));
    EXPECT_EQ(socket.recvLine(5000), ")");
    EXPECT_EQ(socket.recvLine(5000), "* 2 {0}");
    // A read of no bytes must leave the stream alone, so the empty line behind it is still there
    // to be read.
    EXPECT_EQ(socket.recvBytes(0, 5000), "");
    EXPECT_EQ(socket.recvLine(5000), "");
}

TEST(BlockSocket, LargeDataArrivesWhole)
{
    QByteArray body;
    for (int i = 0; i < 20000; ++i)
        body += "line " + QByteArray::number(i) + "\r\n";
    FakeServer server;
    server.send(body);
    server.start();
    BlockSocket socket;
    socket.connect(QStringLiteral("127.0.0.1"), server.port());
    EXPECT_EQ(socket.recvBytes(body.size() - 12, 5000), body.left(body.size() - 12));
    EXPECT_EQ(socket.recvLine(5000), "line 19999");
}

// A line longer than the connection's buffer grows it; the lines and bytes
// after it come whole once the buffer is back to its usual size.
TEST(BlockSocket, ReadsAroundALineLongerThanTheBuffer)
{
    const QByteArray longLine(300 * 1024 + 7, 'x');
    QByteArray tail;
    for (int i = 0; i < 5000; ++i)
        tail += "line " + QByteArray::number(i) + "\r\n";
    FakeServer server;
    // The long line follows bytes that were read by count, and "short" follows it directly, so
    // data on both sides of the growth is checked. The pause lets the tail come as a later piece.
    server.send("{3}\r\nabc" + longLine + "\r\nshort\r\n").pause(30ms).send(tail + "0123456789");
    server.start();
    BlockSocket socket;
    socket.connect(QStringLiteral("127.0.0.1"), server.port());
    EXPECT_EQ(socket.recvLine(5000), "{3}");
    EXPECT_EQ(socket.recvBytes(3, 5000), "abc");
    EXPECT_EQ(socket.recvLine(5000), longLine);
    EXPECT_EQ(socket.recvLine(5000), "short");
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(socket.recvLine(5000), "line " + QByteArray::number(i));
    EXPECT_EQ(socket.recvBytes(10, 5000), "0123456789");
}

TEST(BlockSocket, HooksReportConnectionTrafficAndEveryClose)
{
    FakeServer server;
    server.sendLine("hello").expectLine("PING").sendLine("PONG");
    server.start();
    BlockSocket socket;
    HookRecorder hooks;
    hooks.attach(socket);
    ASSERT_TRUE(socket.connect(QStringLiteral("127.0.0.1"), server.port()));
    EXPECT_TRUE(socket.isConnected());
    EXPECT_EQ(socket.recvLine(5000), "hello");
    EXPECT_TRUE(socket.sendBytes("PING\r\n"));
    EXPECT_EQ(socket.recvLine(5000), "PONG");
    socket.close();
    EXPECT_FALSE(socket.isConnected());
    socket.close(); // a close without a connection is reported too

    const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(server.port());
    // The order is part of the check. SocketClose stands there twice, once for each call of
    // close().
    EXPECT_EQ(hooks.reasons(),
              (QList<SocketReason>{SocketReason::ResolvingBegin, SocketReason::ResolvingEnd, SocketReason::SocketCreate,
                                   SocketReason::Connect, SocketReason::SocketClose, SocketReason::SocketClose}));
    EXPECT_EQ(hooks.valueOf(SocketReason::ResolvingBegin), endpoint);
    EXPECT_EQ(hooks.valueOf(SocketReason::ResolvingEnd), endpoint);
    EXPECT_EQ(hooks.valueOf(SocketReason::SocketCreate), "IPv4");
    EXPECT_EQ(hooks.valueOf(SocketReason::Connect), endpoint);
    EXPECT_EQ(hooks.sent, "PING\r\n");
    // The hooks see the raw traffic with its line ends, which recvLine strips from what it
    // returns.
    EXPECT_EQ(hooks.received, "hello\r\nPONG\r\n");
    // The server runs alongside the test, so its failures are final only after its script has
    // finished.
    EXPECT_TRUE(server.waitFinished(5s));
    EXPECT_EQ(server.failures(), QStringList());
}

TEST(BlockSocket, RefusedConnectionRaisesTheSystemError)
{
    BlockSocket socket;
    HookRecorder hooks;
    hooks.attach(socket);
    const SocketError error = expectSocketError([&] { socket.connect(QStringLiteral("127.0.0.1"), closedPort()); });
    EXPECT_EQ(error.code(), ECONNREFUSED);
    EXPECT_EQ(error.errorMessage(), "Connection refused");
    EXPECT_EQ(error.message(), QStringLiteral("Socket error %1: Connection refused").arg(ECONNREFUSED));
    EXPECT_EQ(socket.lastError(), ECONNREFUSED);
    EXPECT_FALSE(socket.isConnected());
    // Error stands where Connect would be after a success, and no SocketClose follows, as no
    // connection was made.
    EXPECT_EQ(hooks.reasons(), (QList<SocketReason>{SocketReason::ResolvingBegin, SocketReason::ResolvingEnd,
                                                    SocketReason::SocketCreate, SocketReason::Error}));
    EXPECT_EQ(hooks.valueOf(SocketReason::Error), error.message());
}

TEST(BlockSocket, UnknownHostIsAnError)
{
    BlockSocket socket;
    // The .invalid domain is reserved and never resolves, so the test does not depend on the
    // network.
    const SocketError error = expectSocketError([&] { socket.connect(QStringLiteral("no-such-host.invalid"), 110); });
    EXPECT_EQ(error.code(), EHOSTUNREACH);
    // Only the start of the text is compared, since the resolver's own wording may differ between
    // systems.
    EXPECT_TRUE(error.errorMessage().startsWith("Cannot resolve no-such-host.invalid: ")) << error.what();
}

TEST(BlockSocket, WithoutRaisingFailuresShowInTheLastError)
{
    BlockSocket socket;
    socket.setRaiseExcept(false);
    EXPECT_FALSE(socket.connect(QStringLiteral("127.0.0.1"), closedPort()));
    EXPECT_EQ(socket.lastError(), ECONNREFUSED);
    EXPECT_EQ(socket.lastErrorDesc(), "Connection refused");
    // An empty string is also what an empty line gives, so with raising off the caller has to look
    // at lastError() to tell the two apart. ENOTCONN replaces the code left by the refused
    // connect.
    EXPECT_EQ(socket.recvLine(100), "");
    EXPECT_EQ(socket.lastError(), ENOTCONN);

    FakeServer server;
    server.sendLine("fine");
    server.start();
    EXPECT_TRUE(socket.connect(QStringLiteral("127.0.0.1"), server.port()));
    EXPECT_EQ(socket.lastError(), 0) << "a successful operation clears the last error";
    EXPECT_EQ(socket.recvLine(5000), "fine");
}

TEST(BlockSocket, ReadTimesOutWhenTheServerStalls)
{
    FakeServer server;
    server.send("* OK partial line").stall();
    server.start();
    BlockSocket socket;
    socket.connect(QStringLiteral("127.0.0.1"), server.port());
    const auto start = std::chrono::steady_clock::now();
    const SocketError lineError = expectSocketError([&] { socket.recvLine(150); });
    EXPECT_EQ(lineError.code(), ETIMEDOUT);
    // The lower limit sits 10 ms under the time-out to allow for timer rounding; the upper one is
    // wide enough for a busy machine.
    EXPECT_GE(elapsedSince(start), 140ms);
    EXPECT_LT(elapsedSince(start), 2s);
    EXPECT_TRUE(socket.isConnected()) << "a time-out leaves closing to the caller";
    // The server has sent 17 bytes in all, so a request for 100 must time out whether or not the
    // failed line read kept them.
    EXPECT_EQ(expectSocketError([&] { socket.recvBytes(100, 100); }).code(), ETIMEDOUT);
}

TEST(BlockSocket, PeerClosingIsAnError)
{
    FakeServer server;
    server.sendLine("bye").closeConnection();
    server.start();
    BlockSocket socket;
    socket.connect(QStringLiteral("127.0.0.1"), server.port());
    // A line that arrived whole before the close is still delivered; the end of the stream shows
    // at the next read, as ECONNRESET.
    EXPECT_EQ(socket.recvLine(5000), "bye");
    EXPECT_EQ(expectSocketError([&] { socket.recvLine(5000); }).code(), ECONNRESET);
}

TEST(BlockSocket, OverlongLineIsRefused)
{
    FakeServer server;
    server.send(QByteArray(5000, 'x')).stall();
    server.start();
    BlockSocket socket;
    socket.setMaxLineLength(1000);
    socket.connect(QStringLiteral("127.0.0.1"), server.port());
    // The 5000 bytes hold no line end. Without the limit of 1000 the read would wait for one and
    // end in ETIMEDOUT, so EMSGSIZE shows that the length stopped it.
    EXPECT_EQ(expectSocketError([&] { socket.recvLine(5000); }).code(), EMSGSIZE);
}

TEST(BlockSocket, ConnectGivesUpAfterTheConnectionTimeout)
{
    FullBacklogListener listener;
    BlockSocket socket;
    socket.setConnectionTimeout(200);
    const auto start = std::chrono::steady_clock::now();
    const SocketError error = expectSocketError([&] { socket.connect(QStringLiteral("127.0.0.1"), listener.port()); });
    EXPECT_EQ(error.code(), ETIMEDOUT);
    EXPECT_GE(elapsedSince(start), 190ms);
    // The system's own limit for an unanswered connect is far longer than two seconds, so ending
    // this soon shows that the socket's 200 ms setting was at work.
    EXPECT_LT(elapsedSince(start), 2s);
}

// --- abort from another thread ---

TEST(BlockSocketAbort, WakesABlockedReadWithinASecond)
{
    FakeServer server;
    server.sendLine("* OK").stall();
    server.start();
    BlockSocket socket;
    HookRecorder hooks;
    hooks.attach(socket);
    socket.connect(QStringLiteral("127.0.0.1"), server.port());
    EXPECT_EQ(socket.recvLine(5000), "* OK");

    // The delay gives this thread time to block in the read. Should the abort come first, the read
    // fails all the same, because an abort holds until it is reset.
    std::thread aborter = abortAfter(socket, 50ms);
    const auto start = std::chrono::steady_clock::now();
    // With a time-out of 60 seconds, an end within one second can only come from the abort.
    const SocketError error = expectSocketError([&] { socket.recvLine(60000); });
    aborter.join();
    EXPECT_EQ(error.code(), ECONNABORTED);
    EXPECT_LT(elapsedSince(start), 1s);
    EXPECT_TRUE(socket.isAborted());
    EXPECT_TRUE(socket.isConnected()) << "only the driving thread closes";

    EXPECT_EQ(expectSocketError([&] { socket.sendBytes("QUIT\r\n"); }).code(), ECONNABORTED)
        << "the abort holds until it is reset";
    socket.close();
    EXPECT_EQ(hooks.reasons().last(), SocketReason::SocketClose);
    // Closing does not clear the abort, so even a fresh connect is refused until resetAbort().
    EXPECT_EQ(expectSocketError([&] { socket.connect(QStringLiteral("127.0.0.1"), server.port()); }).code(),
              ECONNABORTED);

    socket.resetAbort();
    FakeServer next;
    next.sendLine("again");
    next.start();
    // After the reset the same socket object connects and reads as before.
    socket.connect(QStringLiteral("127.0.0.1"), next.port());
    EXPECT_EQ(socket.recvLine(5000), "again");
}

TEST(BlockSocketAbort, WakesAConnectThatGetsNoAnswer)
{
    FullBacklogListener listener;
    BlockSocket socket;
    // Long enough that the connection time-out cannot be what ends the connect.
    socket.setConnectionTimeout(60000);
    std::thread aborter = abortAfter(socket, 50ms);
    const auto start = std::chrono::steady_clock::now();
    const SocketError error = expectSocketError([&] { socket.connect(QStringLiteral("127.0.0.1"), listener.port()); });
    aborter.join();
    EXPECT_EQ(error.code(), ECONNABORTED);
    EXPECT_LT(elapsedSince(start), 1s);
    // Unlike the aborted read above, there was no established connection yet, so nothing is left
    // for the caller to close.
    EXPECT_FALSE(socket.isConnected());
}

TEST(BlockSocketAbort, WakesASendThatCannotProceed)
{
    FakeServer server;
    server.stall(); // reads nothing, so the send buffers fill up
    server.start();
    BlockSocket socket;
    socket.connect(QStringLiteral("127.0.0.1"), server.port());
    std::thread aborter = abortAfter(socket, 100ms);
    // 1 MiB a block and up to 1000 blocks: far more than the send buffers hold, so some send has
    // to block. The first exception ends the loop.
    const QByteArray block(1 << 20, 'x');
    const auto start = std::chrono::steady_clock::now();
    const SocketError error = expectSocketError([&] {
        for (int i = 0; i < 1000; ++i)
            socket.sendBytes(block);
    });
    aborter.join();
    EXPECT_EQ(error.code(), ECONNABORTED);
    // The limit covers the 100 ms delay and the time spent filling the buffers, so it is wider
    // than for the blocked read.
    EXPECT_LT(elapsedSince(start), 2s);
}
