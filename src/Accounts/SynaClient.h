#pragma once

#include "Platform/Network/ProtocolClient.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>

// The wire of the POP3 and IMAP clients: connecting as a login does, sending a
// command line, receiving reply lines and literals.
class TSynaClient : public ProtocolClient
{
public:
    explicit TSynaClient(const QString &defaultPort);

    // Called right before every connect of a login (the connect begins by
    // closing the socket, which reports a close). A POP3 login whose APOP is
    // rejected connects twice.
    void setOnBeforeConnect(std::function<void()> hook);

    // A reply that has taken longer than the time-out must have kept this
    // average rate (bytes per second) since it began, else it fails as timed out.
    static constexpr qint64 minReplyRate = 1024;

    // What one reply may hold at most: its lines, and its bytes with line ends.
    struct ReplyLimits
    {
        qint64 lines;
        qint64 bytes;
    };
    static constexpr ReplyLimits defaultReplyLimits{200000, qint64(256) << 20};
    // The limits of the next reply only; later replies get the default ones.
    void limitNextReply(ReplyLimits limits) { m_nextLimits = limits; }

protected:
    // One reply, read piece by piece: beginReply() starts its clock and takes
    // the limits given for it. Beyond a limit the connection is closed and
    // ProtocolError raised; past its time the socket fails as timed out.
    void beginReply();
    QByteArray replyLine();
    // A line of the reply of which only the first keep bytes are kept; length
    // is the whole line's (counted against the reply's limits).
    QByteArray replyLineKept(qsizetype keep, qint64 &length);
    QByteArray replyBytes(qsizetype count);
    // Receives count bytes of the reply and keeps only the first `keep` of them.
    QByteArray replyBytesKept(qint64 count, qint64 keep);

    // The socket by default; the socket raises SocketError when its raising is
    // on, otherwise these return false or an empty array and socketFailed() is
    // true. Overridden only to feed replies from memory (the fuzz target).
    virtual bool openConnection(const QString &host, quint16 port);
    virtual bool startTlsOnConnection();
    virtual void closeConnection();
    virtual bool sendBytes(const QByteArray &bytes);
    // Each within its time limit (ms; the time-out applies to each wait of
    // receiveBytes, the total to all of them).
    virtual QByteArray receiveLine(int timeoutMilliseconds);
    virtual QByteArray receiveLineKept(int timeoutMilliseconds, qsizetype keep, qint64 &length);
    virtual QByteArray receiveBytes(qsizetype count, int timeoutMilliseconds, int totalMilliseconds);
    virtual bool socketFailed() const;
    virtual bool tlsActive() const;

    // Closes any earlier connection, connects to the target and, with
    // implicitTls, runs the TLS handshake. True when no socket error occurred.
    bool connectToTarget(bool implicitTls);
    // Sends the line and CR LF in one write. A line holding CR, LF or NUL is
    // never sent: ProtocolError names what in it came from outside.
    bool sendCommand(const QByteArray &line, const char *what = "A command");
    // ProtocolError unless the value is free of CR, LF and NUL.
    static void requireSingleLine(const QString &value, const char *what);

private:
    using Clock = std::chrono::steady_clock;
    // Milliseconds left of the reply's time once `coming` more bytes have come;
    // at least 1 (a wait that finds nothing new fails at once), 0 without a time-out.
    int replyTimeLeft(qint64 coming) const;
    void countReply(qint64 lines, qint64 bytes);

    ReplyLimits m_nextLimits = defaultReplyLimits;
    ReplyLimits m_limits = defaultReplyLimits;
    Clock::time_point m_replyStart;
    qint64 m_replyLines = 0;
    qint64 m_replyBytes = 0;

    mutable std::mutex m_hookMutex;
    std::function<void()> m_onBeforeConnect;
};
