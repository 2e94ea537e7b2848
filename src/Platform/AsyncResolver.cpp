/*
 * Runs DNS look-ups through one c-ares channel inside a Qt event loop. c-ares reports the sockets
 * it wants watched; notifiers and a single-shot timer call process(), and a query that ends
 * reaches finish(), which stores the addresses and posts the handle. A handle sits in waiting
 * until answered or cancelled, a successful answer in answers until taken, while inFlight counts
 * what c-ares itself still holds. Apart from the atomic handle counter nothing is locked, so the
 * calls must stay on the resolver's own thread.
 */
#include "Platform/AsyncResolver.h"

#include "Platform/ByteText.h"
#include "Platform/MessagePoster.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <ares.h>
#include <netdb.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>

namespace {

// Shared by all resolvers so that a handle names one request in the process.
std::atomic<AsyncResolver::Handle> lastHandle{0};

AsyncResolver::Error errorOf(int status)
{
    switch (status) {
    case ARES_SUCCESS: return AsyncResolver::NoError;
    case ARES_ENOTFOUND:
    case ARES_ENODATA: return AsyncResolver::NotFound;
    case ARES_EREFUSED:
    case ARES_ECONNREFUSED: // c-ares's code for a REFUSED answer
        return AsyncResolver::Refused;
    case ARES_ETIMEOUT: return AsyncResolver::TimedOut;
    default: return AsyncResolver::Failed;
    }
}

} // namespace

struct AsyncResolver::Private
{
    struct Query
    {
        Private *owner;
        Handle handle;
    };
    struct SocketWatch
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    explicit Private(MessagePoster &poster) : poster(poster)
    {
        timer = new QTimer(&context);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, &context, [this] { process(ARES_SOCKET_BAD, ARES_SOCKET_BAD); });
        libraryStarted = ares_library_init(ARES_LIB_INIT_ALL) == ARES_SUCCESS;
        // When this fails, channel stays null and lookup() returns 0 until a later setServers() or
        // setTimeout() manages to build one.
        if (libraryStarted)
            createChannel();
    }

    ~Private()
    {
        // Goes first: ares_destroy still calls back into this object, which needs its timer,
        // waiting and watches alive.
        destroyChannel();
        if (libraryStarted)
            ares_library_cleanup();
    }

    bool onOwnThread() const { return QThread::currentThread() == context.thread(); }

    bool createChannel()
    {
        ares_options options;
        std::memset(&options, 0, sizeof options);
        int mask = ARES_OPT_FLAGS | ARES_OPT_LOOKUPS | ARES_OPT_SOCK_STATE_CB | ARES_OPT_SORTLIST;
        options.flags = ARES_FLAG_NOSEARCH;
        char dnsOnly[] = "b"; // never the hosts file
        options.lookups = dnsOnly;
        options.sock_state_cb = &Private::onSocketState;
        options.sock_state_cb_data = this;
        options.sortlist = nullptr; // an empty sort list keeps the server's order
        options.nsort = 0;
        // c-ares reads only the options whose bit is in the mask, so 0 here or in tries leaves the
        // value to c-ares.
        if (timeoutMs > 0) {
            options.timeout = timeoutMs;
            mask |= ARES_OPT_TIMEOUTMS;
        }
        if (tries > 0) {
            options.tries = tries;
            mask |= ARES_OPT_TRIES;
        }
        if (ares_init_options(&channel, &options, mask) != ARES_SUCCESS) {
            channel = nullptr;
            return false;
        }
        if (!servers.isEmpty() && ares_set_servers_ports_csv(channel, servers.constData()) != ARES_SUCCESS) {
            destroyChannel();
            return false;
        }
        return true;
    }

    void destroyChannel()
    {
        if (channel == nullptr)
            return;
        // The member is cleared before the destroy call, so code reached from its callbacks finds
        // no channel instead of a dying one.
        ares_channel old = channel;
        channel = nullptr;
        ares_destroy(old); // ends the queries with ARES_EDESTRUCTION: nothing is posted
        timer->stop();
    }

    bool recreateChannel()
    {
        destroyChannel();
        return libraryStarted && createChannel();
    }

    static void onSocketState(void *data, ares_socket_t fd, int readable, int writable)
    {
        static_cast<Private *>(data)->watch(fd, readable != 0, writable != 0);
    }

    void watch(ares_socket_t fd, bool readable, bool writable)
    {
        // Neither direction wanted means c-ares is done with the socket. The entry must go,
        // because the system may give the same number to a later socket, which needs notifiers of
        // its own.
        if (!readable && !writable) {
            const auto found = watches.find(fd);
            if (found != watches.end()) {
                dispose(found->read);
                dispose(found->write);
                watches.erase(found);
            }
            return;
        }
        SocketWatch &socket = watches[fd];
        if (readable && socket.read == nullptr)
            socket.read = makeNotifier(fd, QSocketNotifier::Read);
        if (writable && socket.write == nullptr)
            socket.write = makeNotifier(fd, QSocketNotifier::Write);
        // Existing notifiers are switched, not remade. A socket going from read and write to read
        // only keeps its write notifier disabled; left enabled, it would keep firing while the
        // socket can take data.
        if (socket.read != nullptr)
            socket.read->setEnabled(readable);
        if (socket.write != nullptr)
            socket.write->setEnabled(writable);
    }

    QSocketNotifier *makeNotifier(ares_socket_t fd, QSocketNotifier::Type type)
    {
        auto *notifier = new QSocketNotifier(fd, type, &context);
        const bool read = type == QSocketNotifier::Read;
        QObject::connect(notifier, &QSocketNotifier::activated, &context,
                         [this, fd, read] { process(read ? fd : ARES_SOCKET_BAD, read ? ARES_SOCKET_BAD : fd); });
        return notifier;
    }

    // c-ares may close a socket while its notifier is emitting: delete later.
    static void dispose(QSocketNotifier *notifier)
    {
        if (notifier == nullptr)
            return;
        notifier->setEnabled(false);
        notifier->deleteLater();
    }

    // With ARES_SOCKET_BAD for both, as the timer passes, c-ares looks only at time-outs. The
    // timer is set anew after each call, since processing can send, retry or end queries and so
    // move the next deadline.
    void process(ares_socket_t readFd, ares_socket_t writeFd)
    {
        if (channel != nullptr)
            ares_process_fd(channel, readFd, writeFd); // also ends expired tries
        rearmTimer();
    }

    void rearmTimer()
    {
        timeval next{};
        if (channel == nullptr || ares_timeout(channel, nullptr, &next) == nullptr) {
            timer->stop();
            return;
        }
        // Rounded up so that the timer does not fire just before the deadline: 1 s and 1 µs give
        // 1000 + (1 + 999) / 1000 = 1001 ms. The cap of one day keeps the value within int.
        const qint64 ms = qint64(next.tv_sec) * 1000 + (next.tv_usec + 999) / 1000;
        timer->start(int(qMin<qint64>(ms, 24 * 3600 * 1000)));
    }

    static void onHostResult(void *arg, int status, int /*timeouts*/, hostent *host)
    {
        // Takes over the Query made in lookup(), so it is freed however the query ended.
        const std::unique_ptr<Query> query(static_cast<Query *>(arg));
        query->owner->finish(query->handle, status, host);
    }

    void finish(Handle handle, int status, const hostent *host)
    {
        // Counted before the check for cancelled handles: c-ares holds a cancelled query until it
        // ends, and the channel may not be replaced before that.
        --inFlight;
        if (!waiting.remove(handle))
            return; // cancelled
        if (status == ARES_EDESTRUCTION || status == ARES_ECANCELLED)
            return;
        const Error error = errorOf(status);
        if (error == NoError) {
            QList<quint32> addresses;
            if (host != nullptr && host->h_addrtype == AF_INET && host->h_length == 4) {
                for (char **entry = host->h_addr_list; *entry != nullptr; ++entry) {
                    quint32 address; // stays in network byte order
                    std::memcpy(&address, *entry, sizeof address);
                    addresses.append(address);
                }
            }
            answers.insert(handle, addresses);
        }
        // Posted after the answer is stored, so the receiver can take it. TimedOut gives 3 << 16 =
        // 196608, success gives 0.
        poster.postMessage(WindowMessage::SpamLookupDone, handle, qintptr(error) << 16);
    }

    MessagePoster &poster;
    QObject context; // owns the timer and the notifiers; its thread is the resolver's
    QTimer *timer = nullptr;
    bool libraryStarted = false;
    ares_channel channel = nullptr;
    QByteArray servers; // empty: the system's configuration
    int timeoutMs = 0;
    int tries = 0;
    int inFlight = 0;                      // queries c-ares still holds, cancelled ones included
    QSet<Handle> waiting;                  // started, neither answered nor cancelled
    QHash<Handle, QList<quint32>> answers; // answered, not yet taken
    QHash<ares_socket_t, SocketWatch> watches;
};

AsyncResolver::AsyncResolver(MessagePoster &poster) : d(std::make_unique<Private>(poster)) {}

AsyncResolver::~AsyncResolver() = default;

bool AsyncResolver::setServers(const QString &hostPorts)
{
    Q_ASSERT(d->onOwnThread());
    // A rebuild destroys the channel, which would end running look-ups without a message to
    // whoever waits for them.
    if (d->inFlight > 0 || !d->libraryStarted)
        return false;
    const QByteArray previous = d->servers;
    d->servers = hostPorts.toLatin1();
    if (d->recreateChannel())
        return true;
    // The working channel is already gone when the new list proves bad, so it is built again from
    // the old list.
    d->servers = previous;
    d->recreateChannel();
    return false;
}

bool AsyncResolver::setTimeout(int timeoutMs, int tries)
{
    Q_ASSERT(d->onOwnThread());
    if (d->inFlight > 0 || !d->libraryStarted || timeoutMs < 0 || tries < 0)
        return false;
    d->timeoutMs = timeoutMs;
    d->tries = tries;
    return d->recreateChannel();
}

AsyncResolver::Handle AsyncResolver::lookup(const QString &name)
{
    Q_ASSERT(d->onOwnThread());
    const QByteArray bytes = ByteText::narrow(name);
    // A NUL would cut the name short and ask for another one.
    if (d->channel == nullptr || bytes.isEmpty() || bytes.contains('\0'))
        return 0;
    const Handle handle = ++lastHandle;
    // Registered before the query starts, because the callback may run inside that call; finish()
    // would otherwise take the look-up for a cancelled one and post nothing.
    d->waiting.insert(handle);
    ++d->inFlight;
    // May answer at once (a bad name): the message is posted all the same.
    ares_gethostbyname(d->channel, bytes.constData(), AF_INET, &Private::onHostResult,
                       new Private::Query{d.get(), handle});
    // The new query may be due before the deadline the timer was set for, or the timer may be
    // stopped.
    d->rearmTimer();
    return handle;
}

QList<quint32> AsyncResolver::takeAnswer(Handle handle)
{
    Q_ASSERT(d->onOwnThread());
    return d->answers.take(handle);
}

void AsyncResolver::cancel(Handle handle)
{
    Q_ASSERT(d->onOwnThread());
    // The query itself runs on; finish() misses the handle here and drops the result. If the
    // message was already posted it still arrives, but takeAnswer() then returns an empty list.
    d->waiting.remove(handle);
    d->answers.remove(handle);
}
