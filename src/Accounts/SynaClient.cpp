/*
 * Connects, sends single command lines and reads replies within limits of time and size. The
 * higher steps go through the small virtual functions that forward to the socket, so an override
 * of those changes the transport for all of them. A reply starts with beginReply(), which resets
 * the clock and the counters; each line or block read afterwards takes its waiting time from
 * replyTimeLeft() and is then charged by countReply().
 */
#include "Accounts/SynaClient.h"

#include "Accounts/ProtocolError.h"

#include <algorithm>
#include <limits>

TSynaClient::TSynaClient(const QString &defaultPort) { setTargetPort(defaultPort); }

void TSynaClient::setOnBeforeConnect(std::function<void()> hook)
{
    std::lock_guard guard(m_hookMutex);
    m_onBeforeConnect = std::move(hook);
}

bool TSynaClient::openConnection(const QString &host, quint16 port) { return sock().connect(host, port); }

bool TSynaClient::startTlsOnConnection() { return sock().startTls(); }

void TSynaClient::closeConnection() { sock().close(); }

bool TSynaClient::sendBytes(const QByteArray &bytes) { return sock().sendBytes(bytes); }

QByteArray TSynaClient::receiveLine(int timeoutMilliseconds) { return sock().recvLine(timeoutMilliseconds); }

QByteArray TSynaClient::receiveLineKept(int timeoutMilliseconds, qsizetype keep, qint64 &length)
{
    return sock().recvLineKept(timeoutMilliseconds, keep, length);
}

QByteArray TSynaClient::receiveBytes(qsizetype count, int timeoutMilliseconds, int totalMilliseconds)
{
    return sock().recvBytes(count, timeoutMilliseconds, totalMilliseconds);
}

void TSynaClient::beginReply()
{
    m_limits = m_nextLimits;
    // The special limits serve one reply, so limitNextReply() has to be called before the
    // beginReply() it is meant for.
    m_nextLimits = defaultReplyLimits;
    m_replyStart = Clock::now();
    m_replyLines = 0;
    m_replyBytes = 0;
}

int TSynaClient::replyTimeLeft(qint64 coming) const
{
    const int limit = timeout();
    if (limit <= 0)
        return 0;
    // Each 1024 bytes received or expected add one second to the time-out. With a time-out of
    // 60000 and 1048576 bytes the reply may take 60000 + 1024000 = 1084000 ms from its start.
    const qint64 allowed = limit + (m_replyBytes + coming) * 1000 / minReplyRate;
    const qint64 spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_replyStart).count();
    // Used-up time gives 1 and not 0, because 0 stands for no time-out.
    return int(std::clamp<qint64>(allowed - spent, 1, std::numeric_limits<int>::max()));
}

void TSynaClient::countReply(qint64 lines, qint64 bytes)
{
    m_replyLines += lines;
    m_replyBytes += bytes;
    if (m_replyLines <= m_limits.lines && m_replyBytes <= m_limits.bytes)
        return;
    // The rest of this reply cannot be read: the connection is of no further use.
    closeConnection();
    throw ProtocolError(
        m_replyLines > m_limits.lines
            ? QStringLiteral("The server's reply ran past the %1 lines this command can produce.").arg(m_limits.lines)
            : QStringLiteral("The server's reply ran past the %1 bytes this command can produce.").arg(m_limits.bytes));
}

QByteArray TSynaClient::replyLine()
{
    QByteArray line = receiveLine(replyTimeLeft(0));
    // The 2 stands for the line end, which is not part of the returned text: a line of 10 bytes
    // counts as 12. After a failure nothing is counted, and the caller has to ask socketFailed().
    if (!socketFailed())
        countReply(1, line.size() + 2);
    return line;
}

QByteArray TSynaClient::replyLineKept(qsizetype keep, qint64 &length)
{
    QByteArray line = receiveLineKept(replyTimeLeft(0), keep, length);
    // Charged with the whole length, so dropping the rest of a long line does not get it past the
    // byte limit.
    if (!socketFailed())
        countReply(1, length + 2);
    return line;
}

QByteArray TSynaClient::replyBytes(qsizetype count) { return replyBytesKept(count, count); }

QByteArray TSynaClient::replyBytesKept(qint64 count, qint64 keep)
{
    // In pieces, so that a trickle is caught within a piece's share of time.
    constexpr qint64 piece = 16 * 1024;
    QByteArray kept;
    kept.reserve(qsizetype(std::min(keep, count)));
    // For a count of 40000 the pieces are 16384, 16384 and 7232 bytes. With keep at 20000, the
    // first is kept whole, the second gives 3616 bytes and the third none, but all are received so
    // that the next read starts behind the block.
    for (qint64 done = 0; done < count;) {
        const qint64 size = std::min(piece, count - done);
        // The total already includes the time this piece earns, 16000 ms for a full one.
        const QByteArray bytes = receiveBytes(qsizetype(size), timeout(), replyTimeLeft(size));
        // What was kept so far is dropped, so an empty result can mean failure as well as a count
        // of 0.
        if (socketFailed())
            return {};
        countReply(0, size);
        if (done < keep)
            kept.append(bytes.left(qsizetype(std::min(size, keep - done))));
        done += size;
    }
    return kept;
}

bool TSynaClient::socketFailed() const { return sock().lastError() != 0; }

bool TSynaClient::tlsActive() const { return sock().isTlsActive(); }

bool TSynaClient::connectToTarget(bool implicitTls)
{
    std::function<void()> hook;
    {
        std::lock_guard guard(m_hookMutex);
        // Copied under the mutex and called without it, so the hook may itself call
        // setOnBeforeConnect() without a deadlock.
        hook = m_onBeforeConnect;
    }
    // Host and port are read before the hook runs; a target changed by the hook does not affect
    // this connect.
    const QString host = targetHost();
    const QString port = targetPort();
    if (hook)
        hook();
    closeConnection();
    // A port that is not a number gives 0, which no connect reaches.
    if (!openConnection(host, port.trimmed().toUShort()))
        return false;
    if (implicitTls && !startTlsOnConnection())
        return false;
    return !socketFailed();
}

namespace {

// The text names the offending part through `what` and does not quote the value, which may be a
// password.
ProtocolError lineBreakError(const char *what)
{
    return ProtocolError(QStringLiteral("%1 contains a line break or a NUL character; it was not sent to the server.")
                             .arg(QLatin1String(what)));
}

} // namespace

// Commands end at a line break, so a value holding one would split its command and have the
// remainder read as another.
void TSynaClient::requireSingleLine(const QString &value, const char *what)
{
    for (const QChar unit : value) {
        if (unit == u'\r' || unit == u'\n' || unit == u'\0')
            throw lineBreakError(what);
    }
}

bool TSynaClient::sendCommand(const QByteArray &line, const char *what)
{
    // Checks the finished bytes, whatever they were built from, before anything is sent: "NOOP"
    // goes out as "NOOP" plus CR LF, while a line that already ends in CR LF is refused.
    for (const char byte : line) {
        if (byte == '\r' || byte == '\n' || byte == '\0')
            throw lineBreakError(what);
    }
    return sendBytes(line + "\r\n");
}
