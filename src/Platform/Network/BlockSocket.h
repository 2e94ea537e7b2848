#pragma once

#include "Platform/Network/ProxySettings.h"
#include "Platform/Network/SocketReason.h"
#include "Platform/Network/TlsSettings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class TlsSession;
enum class TlsSessionResult;

// A blocking TCP client socket with optional TLS (OpenSSL 3) and proxy tunnel,
// for the mail protocol clients.
//
// Threads: one thread drives the socket (connect, startTls, send, receive,
// close, the session queries). The setters may be called from any thread; an
// operation uses the settings as they were when it began. abort() may be called
// from any thread: it wakes the driving thread from any wait and makes every
// following operation fail until resetAbort(); the driving thread alone closes
// and frees the connection.
//
// Errors: every failing operation records its code and description
// (lastError(), lastErrorDesc()), reports SocketReason::Error to the status
// hook, and then raises SocketError, or, with raiseExcept off, returns false or
// an empty array. Each operation starts by clearing the last error.
//
// Hooks run on the driving thread, never under a lock of the socket. The status
// hook gets the SocketReason events listed there; the traffic hook gets every
// piece of application data as it is sent or received (after decryption), never
// the TLS handshake or a proxy dialogue.
class BlockSocket
{
public:
    using StatusHook = std::function<void(SocketReason reason, const QString &value)>;
    using MonitorHook = std::function<void(bool writing, QByteArrayView data)>;

    BlockSocket();
    // Closes the connection without calling the hooks.
    ~BlockSocket();
    BlockSocket(const BlockSocket &) = delete;
    BlockSocket &operator=(const BlockSocket &) = delete;

    // --- settings (any thread) ---
    void setRaiseExcept(bool raise); // default true
    bool raiseExcept() const;
    // For connect (all addresses together), the proxy dialogue and the TLS
    // handshake; 0 waits without a limit of our own. Default 60000.
    void setConnectionTimeout(int milliseconds);
    int connectionTimeout() const;
    // How long a send may wait for the peer to take data; default 60000.
    void setSendTimeout(int milliseconds);
    // A received line longer than this fails with EMSGSIZE; default 16 MiB.
    void setMaxLineLength(qsizetype bytes);
    void setTlsSettings(const TlsSettings &settings);
    TlsSettings tlsSettings() const;
    void setProxy(const ProxySettings &proxy);
    ProxySettings proxy() const;
    void setOnStatus(StatusHook hook);
    void setOnMonitor(MonitorHook hook);

    // --- the driving thread ---
    // Resolves the host (through the proxy, when one is set), connects and opens
    // the proxy tunnel. An open connection is closed first. A failed connect
    // leaves the socket closed without a SocketClose event.
    bool connect(const QString &host, quint16 port);
    // TLS on the open connection: right after connect (implicit TLS) or after
    // the protocol's STARTTLS/STLS reply. Received data not yet read is dropped:
    // nothing may be taken as protected that came before the handshake. A failed
    // handshake keeps the session for the queries below until close().
    bool startTls();
    // Closes the connection (sending TLS close_notify unless aborted) and always
    // reports SocketClose, whether a connection was open or not.
    void close();
    bool sendBytes(QByteArrayView data);
    // One line without its end: CR LF, a lone LF or a lone CR ends a line. The
    // whole line must arrive within the time-out (<= 0: no limit).
    QByteArray recvLine(int timeoutMilliseconds);
    // The same for a line of any length, of which only the first keep bytes are
    // kept: the rest is dropped as it arrives. length is the whole line's.
    QByteArray recvLineKept(int timeoutMilliseconds, qsizetype keep, qint64 &length);
    // Exactly count bytes; no wait for the next piece may exceed the time-out
    // (<= 0: no limit), so large data keeps coming as long as it flows; with a
    // total (> 0) all of them must arrive within it as well.
    QByteArray recvBytes(qsizetype count, int timeoutMilliseconds, int totalMilliseconds = 0);

    bool isConnected() const { return m_connected; }
    bool isTlsActive() const;
    int lastError() const { return m_lastError; }
    QString lastErrorDesc() const { return m_lastErrorDesc; }

    // The TLS session (driving thread). Without one: verifyResult() is 1, the
    // texts are empty and the bit counts 0.
    long verifyResult() const;
    QString verifyResultText() const;
    QString sslVersion() const;
    QString cipherName() const;
    int cipherBits() const;
    int cipherAlgBits() const;
    QString peerName() const;

    // --- any thread ---
    // Shuts the connection down (shutdown(2)) and wakes the driving thread; the
    // socket fails every operation with ECONNABORTED until resetAbort().
    void abort();
    void resetAbort();
    bool isAborted() const { return m_aborted.load(); }

private:
    using Clock = std::chrono::steady_clock;
    enum class Wait { Ready, TimedOut, Aborted };
    class TunnelChannel;
    struct Config;

    Config config() const;
    template <typename Value>
    void setConfig(Value Config::*field, Value value);
    template <typename Value>
    Value configValue(Value Config::*field) const;
    void status(SocketReason reason, const QString &value);
    void monitor(bool writing, QByteArrayView data);
    template <typename Operation>
    auto guarded(Operation operation, decltype(operation()) failed);
    void requireConnection() const;

    // Connects to the first address of host that answers; the peer's address text.
    QString connectDirect(const QString &host, quint16 port, Clock::time_point deadline);
    bool tryAddress(const sockaddr *address, socklen_t length, int family, Clock::time_point deadline, int &error);
    void handshake(Clock::time_point deadline);
    void sendAll(QByteArrayView data, Clock::time_point deadline, bool monitored);
    QByteArray readLine(Clock::time_point deadline, bool monitored, qsizetype maxLength);
    QByteArray readLineKept(Clock::time_point deadline, qsizetype keep, qint64 &length);
    // Moves the read position past the line end at i (CR LF, LF or a lone CR).
    void passLineEnd(qsizetype i);
    // Each wait ends at the deadline or after stallMilliseconds (<= 0: none).
    QByteArray readBytes(qsizetype count, Clock::time_point deadline, int stallMilliseconds, bool monitored);
    void fill(Clock::time_point deadline, bool monitored);
    void skipPendingLineFeed();
    Wait waitFor(short events, Clock::time_point deadline);
    // Drops what was read and sees that the buffer has room for a read.
    void makeRoom();
    // Waits as waitFor, raising for an abort or the deadline.
    void awaitReady(short events, Clock::time_point deadline);
    // Waits for what a TLS step asked for; raises when the session closed or failed.
    void awaitTls(TlsSessionResult result, Clock::time_point deadline);
    void closeDescriptor();

    static Clock::time_point deadlineAfter(int milliseconds);

    mutable std::mutex m_configMutex;
    std::unique_ptr<Config> m_config;

    // The descriptor changes only on the driving thread; abort() reads it under
    // m_descriptorMutex, which close and connect hold while they change it.
    std::mutex m_descriptorMutex;
    int m_fd = -1;
    int m_wakeFd = -1; // an eventfd, readable while aborted
    std::atomic<bool> m_aborted{false};

    std::unique_ptr<TlsSession> m_tls;
    QString m_host; // as given to connect(): the TLS peer name
    bool m_connected = false;
    QByteArray m_buffer; // received, not yet read
    qsizetype m_readPos = 0;
    qsizetype m_scanPos = 0;        // where the search for a line end goes on
    bool m_pendingLineFeed = false; // the last line ended at a CR: an LF next belongs to it
    bool m_readCameShort = false;   // the last read got less than it asked for
    int m_lastError = 0;
    QString m_lastErrorDesc;
};
