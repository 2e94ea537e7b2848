#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// A scripted HTTP/1.1 server on 127.0.0.1 for what a real peer cannot show:
// redirect loops, stalled and endless answers, a proxy's view of a request.
// Connections are served one after the other on the server's own thread; each
// answer closes its connection. The handler decides the answer of a request.
class FakeHttpServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;                               // as sent: a path, or a whole URL through a proxy
        QList<QByteArray> headerLines;                   // without line ends
        QByteArray header(const QByteArray &name) const; // value of the first such header, or ""
    };

    enum class Action {
        Respond, // the bytes, then close
        Stall,   // nothing at all until the client gives up
        Endless, // the bytes (a header), then body bytes until the client gives up
    };

    struct Reply
    {
        QByteArray bytes;
        Action action = Action::Respond;
    };

    using Handler = std::function<Reply(const Request &request)>;

    explicit FakeHttpServer(Handler handler);
    ~FakeHttpServer(); // ends a stall or an endless answer at once
    FakeHttpServer(const FakeHttpServer &) = delete;
    FakeHttpServer &operator=(const FakeHttpServer &) = delete;

    quint16 port() const { return m_port; }
    QList<Request> requests() const;

    // A complete answer with Content-Length and "Connection: close".
    static Reply reply(int code, const QByteArray &reason, const QByteArray &body = {},
                       const QList<QByteArray> &headerLines = {});

private:
    void run();
    void serve(int fd);
    bool readRequest(int fd, Request &request);

    Handler m_handler;
    int m_listenFd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    QList<Request> m_requests;
    std::thread m_thread;
};
