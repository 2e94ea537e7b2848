#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

class MessagePoster;

// Asynchronous A-record look-ups answered by a window message, driven by the
// Qt event loop of the thread that owns the resolver (QSocketNotifier for the
// DNS sockets, a QTimer for c-ares's own time-outs). Nothing ever blocks.
//
// Main thread only: create it, start, cancel and take answers on the thread
// whose event loop runs it; the answer arrives there as
// WindowMessage::SpamLookupDone with wParam = the request handle and
// lParam = (error code << 16), error 0 on success. Search domains and the
// hosts file are not used: the name is asked of DNS as it stands.
class AsyncResolver
{
public:
    using Handle = quintptr;

    // The error code in the high 16 bits of lParam.
    enum Error : quint16 {
        NoError = 0,
        NotFound = 1, // NXDOMAIN, or the name has no A record
        Refused = 2,  // the server refused, or could not be reached
        TimedOut = 3, // no answer within c-ares's time-out and tries
        Failed = 4,   // anything else (bad name, server failure, out of memory)
    };

    // Servers come from the system's resolver configuration (/etc/resolv.conf).
    // The poster receives the answers; it must outlive the resolver.
    explicit AsyncResolver(MessagePoster &poster);
    ~AsyncResolver(); // drops the look-ups in flight without posting
    AsyncResolver(const AsyncResolver &) = delete;
    AsyncResolver &operator=(const AsyncResolver &) = delete;

    // Replaces the servers, e.g. "127.0.0.1:5353" (comma-separated
    // "host[:port]" list); an empty text returns to the system's servers.
    // Only while no look-up is in flight; false when the list is invalid or
    // look-ups are running.
    bool setServers(const QString &hostPorts);
    // c-ares's own time-out of one try and the number of tries (0 keeps the
    // system's value). Only while no look-up is in flight; false otherwise.
    bool setTimeout(int timeoutMs, int tries);

    // Starts the look-up of one name (byte text) and returns its handle at
    // once: non-zero, never reused in this process. 0 when it cannot start.
    Handle lookup(const QString &name);
    // The answer's IPv4 addresses (network byte order, in the order the server
    // gave them), handed over once after the success message was posted.
    // Empty for an unknown, failed, cancelled or already taken handle.
    QList<quint32> takeAnswer(Handle handle);
    // Marks the request ignored: no message is posted for it and its answer
    // is dropped, also when the answer has arrived but was not taken yet.
    void cancel(Handle handle);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
