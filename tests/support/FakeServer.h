#pragma once

#include "support/TestCertificates.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A scripted TCP server on 127.0.0.1 for tests of clients against servers that
// a real peer cannot imitate (hostile, broken, stalling, odd TLS).
//
// Build the script, start(), point the client at port(), and after the client
// is done check finished() / failures() / receivedLines():
//
//     FakeServer server;
//     server.sendLine("+OK ready").expectLine("CAPA").sendLine("-ERR no").stall();
//     server.start();
//     ... client connects to 127.0.0.1:server.port() ...
//     EXPECT_TRUE(server.waitFinished(5s));
//     EXPECT_EQ(server.failures(), QStringList());
//
// The steps run in order on the server's own thread. The first step that needs
// a connection accepts one (acceptNext() takes the next). Lines are received up
// to CR LF or LF and compared without their line end. A step that fails (a line
// other than expected, the client gone, a failed TLS handshake) is recorded in
// failures() and ends the script with the connection closed. After the last step
// the connection stays open until the client closes it or the server is
// destroyed. The destructor ends every wait (stall, pause) at once.
class FakeServer
{
public:
    FakeServer(); // listens at once on 127.0.0.1, on a port of the system's choice
    ~FakeServer();
    FakeServer(const FakeServer &) = delete;
    FakeServer &operator=(const FakeServer &) = delete;

    quint16 port() const { return m_port; }

    // --- the script (before start()) ---
    FakeServer &send(const QByteArray &bytes);
    FakeServer &sendLine(const QByteArray &line); // the line and CR LF
    FakeServer &expectLine(const QByteArray &line);
    FakeServer &expectBytes(const QByteArray &bytes);
    FakeServer &readLine(); // any line; kept in receivedLines()
    FakeServer &pause(std::chrono::milliseconds duration);
    // Sends the bytes one at a time, waiting the interval after each.
    FakeServer &trickle(const QByteArray &bytes, std::chrono::milliseconds interval);
    // Sends nothing and reads nothing more until the client closes the
    // connection or the server is destroyed.
    FakeServer &stall();
    FakeServer &closeConnection();
    FakeServer &acceptNext(); // closes the connection and accepts the next
    // Server side of a TLS handshake with this certificate and key (TLS 1.2 or 1.3).
    FakeServer &startTls(const TestCertificates::Identity &identity);

    void start();
    // True once every step has run (failed or not).
    bool waitFinished(std::chrono::milliseconds timeout);
    bool finished() const;
    QStringList failures() const;
    QList<QByteArray> receivedLines() const; // every line the steps received, in order

private:
    class Connection;
    using Step = std::function<void(Connection &)>;

    FakeServer &add(Step step);
    void run();
    void fail(const QString &what);

    int m_listenFd = -1;
    quint16 m_port = 0;
    std::vector<Step> m_steps;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    bool m_finished = false;
    int m_connectionFd = -1; // shut down by the destructor to end blocking calls
    QStringList m_failures;
    QList<QByteArray> m_receivedLines;
};
