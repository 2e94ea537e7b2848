/*
 * Runs the client side of TLS over a socket descriptor that the caller has connected. The
 * constructor prepares a session on a shared context and ties it to the socket through a BIO
 * defined here; handshake() must then succeed before the version and cipher queries return
 * anything. handshake(), read() and write() each make one OpenSSL call and pass its failures to
 * outcome(), which tells a wait for the socket from a close or an error. On WantRead or WantWrite
 * the caller waits for the socket and repeats the call.
 */
#include "Platform/Network/TlsSession.h"

#include "Platform/Network/SocketError.h"
#include "Platform/Network/TlsContexts.h"

#include <QStringList>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

// A socket BIO of our own: OpenSSL's writes with write(2), which raises SIGPIPE
// when the peer has gone.
int socketOf(BIO *bio) { return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))); }

int bioWrite(BIO *bio, const char *data, int size)
{
    BIO_clear_retry_flags(bio);
    const ssize_t sent = ::send(socketOf(bio), data, static_cast<size_t>(size), MSG_NOSIGNAL);
    // The retry flag makes SSL_get_error() report a wait for the socket; without it a full send
    // buffer would count as a failed connection.
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_write(bio);
    return static_cast<int>(sent);
}

int bioRead(BIO *bio, char *buffer, int size)
{
    BIO_clear_retry_flags(bio);
    const ssize_t received = ::recv(socketOf(bio), buffer, static_cast<size_t>(size), 0);
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_read(bio);
    // A return of 0 is the peer's end of stream. It sets no retry flag, so it is not mistaken for
    // a wait.
    return static_cast<int>(received);
}

// OpenSSL flushes the BIO during the handshake and needs a positive answer. Nothing is buffered
// here, so a flush has nothing to do; every other command is answered with 0.
long bioControl(BIO *, int command, long, void *) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int bioCreate(BIO *bio)
{
    // OpenSSL refuses to read or write through a BIO that is not marked as initialised.
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD *socketBioMethod()
{
    static BIO_METHOD *method = nullptr;
    static std::once_flag once;
    // Sessions may be created on several threads at once, so the method table is filled exactly
    // once. It is never freed, since the BIOs made from it point to it.
    std::call_once(once, [] {
        method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "velmorant socket");
        BIO_meth_set_write(method, bioWrite);
        BIO_meth_set_read(method, bioRead);
        BIO_meth_set_ctrl(method, bioControl);
        BIO_meth_set_create(method, bioCreate);
    });
    return method;
}

// The reasons of OpenSSL's error queue, emptying it.
QString takeOpenSslErrors()
{
    QStringList reasons;
    while (const unsigned long error = ERR_get_error()) {
        const char *reason = ERR_reason_error_string(error);
        if (reason != nullptr) {
            reasons << QString::fromUtf8(reason);
        } else {
            char text[256];
            ERR_error_string_n(error, text, sizeof text);
            reasons << QString::fromUtf8(text);
        }
    }
    reasons.removeDuplicates();
    return reasons.join(QStringLiteral("; "));
}

bool isIpAddress(const QByteArray &text)
{
    unsigned char address[16];
    return inet_pton(AF_INET, text.constData(), address) == 1 || inet_pton(AF_INET6, text.constData(), address) == 1;
}

// OpenSSL calls this while it checks the certificate chain, also with SSL_VERIFY_NONE. It only
// notes on the session that a check took place; returning preverifyOk unchanged leaves the verdict
// to OpenSSL.
int onVerify(int preverifyOk, X509_STORE_CTX *store)
{
    auto *ssl = static_cast<SSL *>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    if (ssl != nullptr) {
        if (auto *session = static_cast<TlsSession *>(SSL_get_app_data(ssl)))
            session->noteChainChecked();
    }
    return preverifyOk;
}

// Used by the constructor, whose exception means that no destructor runs, so both objects are
// released here; a null ssl is allowed. The error queue is read before the frees, which might
// alter it.
[[noreturn]] void failSetup(SSL_CTX *context, SSL *ssl, const QString &what)
{
    const QString reasons = takeOpenSslErrors();
    SSL_free(ssl);
    SSL_CTX_free(context);
    throw SocketError(EPROTO, QStringLiteral("TLS error: %1%2")
                                  .arg(what, reasons.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reasons)));
}

} // namespace

TlsSession::TlsSession(int fd, const TlsSettings &settings, const QString &host)
{
    // Shared by the connections that trust the same files; everything below is this session's own.
    SSL_CTX *context = TlsContexts::acquire(settings.caFile);
    ERR_clear_error();
    SSL *ssl = SSL_new(context);
    if (ssl == nullptr)
        failSetup(context, nullptr, QStringLiteral("cannot create a session"));
    SSL_set_app_data(ssl, this);
    // All keeps the version range the context came with. Otherwise minimum and maximum are the
    // same, so TLSv1_3 permits 1.3 alone and the remaining choice 1.2 alone.
    if (settings.sslType != SslType::All) {
        const int version = settings.sslType == SslType::TLSv1_3 ? TLS1_3_VERSION : TLS1_2_VERSION;
        SSL_set_min_proto_version(ssl, version);
        SSL_set_max_proto_version(ssl, version);
    }
    SSL_set_verify(ssl, settings.verifyCert ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, onVerify);

    // A configured sniHost replaces the host both in the name sent to the server and in the name
    // the certificate is checked for.
    const QString name = settings.sniHost.isEmpty() ? host : settings.sniHost;
    const QByteArray nameBytes = name.toUtf8();
    if (isIpAddress(nameBytes)) {
        // An IP address is checked against the certificate's IP entries; RFC 6066
        // allows no address as server name.
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), nameBytes.constData()) != 1)
            failSetup(context, ssl, QStringLiteral("invalid address %1").arg(name));
    } else if (!name.isEmpty()) {
        // A wildcard must fill its whole label: *.example.org can match, mail*.example.org cannot.
        SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (SSL_set_tlsext_host_name(ssl, nameBytes.constData()) != 1 || SSL_set1_host(ssl, nameBytes.constData()) != 1)
            failSetup(context, ssl, QStringLiteral("invalid host name %1").arg(name));
    }

    BIO *bio = BIO_new(socketBioMethod());
    if (bio == nullptr)
        failSetup(context, ssl, QStringLiteral("cannot create the socket channel"));
    // The descriptor itself is stored in the pointer, so there is nothing to free. The BIO has no
    // destroy callback, so freeing the session leaves the socket open for its owner to close.
    BIO_set_data(bio, reinterpret_cast<void *>(static_cast<std::intptr_t>(fd)));
    // The session takes over the BIO here, and SSL_free() releases it from now on.
    SSL_set_bio(ssl, bio, bio);
    // A read takes what the socket holds, up to the session's buffer, instead
    // of a record's header and then its body: a server that sends many small
    // records costs a system call per buffer, not two per record. What is
    // read ahead is handed out by the next reads before the socket is asked.
    SSL_set_read_ahead(ssl, 1);
    SSL_set_connect_state(ssl);
    m_context = context;
    m_ssl = ssl;
}

TlsSession::~TlsSession()
{
    // The session holds its own reference to the context; the second call gives back the one that
    // acquire() handed to the constructor.
    SSL_free(m_ssl);
    SSL_CTX_free(m_context);
}

TlsSession::Result TlsSession::outcome(int ret, const char *what)
{
    const int error = SSL_get_error(m_ssl, ret);
    switch (error) {
    case SSL_ERROR_WANT_READ: return Result::WantRead;
    case SSL_ERROR_WANT_WRITE: return Result::WantWrite;
    case SSL_ERROR_ZERO_RETURN: return Result::Closed;
    default: break;
    }
    // Saved at once, because the calls that collect the error texts may change errno.
    const int systemError = errno;
    QString reasons = takeOpenSslErrors();
    if (reasons.isEmpty() && error == SSL_ERROR_SYSCALL) {
        if (ret == 0 || systemError == 0)
            return Result::Closed;
        reasons = QString::fromLocal8Bit(std::strerror(systemError));
    }
    if (reasons.isEmpty())
        reasons = QStringLiteral("error %1").arg(error);
    m_errorText = QStringLiteral("TLS error: %1 (%2)").arg(QString::fromLatin1(what), reasons);
    return Result::Failed;
}

TlsSession::Result TlsSession::handshake()
{
    // SSL_get_error() also looks at the thread's error queue, so an entry left by another session
    // would be blamed on this one. errno is reset for the same reason.
    ERR_clear_error();
    errno = 0;
    const int ret = SSL_connect(m_ssl);
    if (ret == 1) {
        m_established = true;
        return Result::Done;
    }
    const Result result = outcome(ret, "handshake failed");
    // A close before the handshake is complete leaves no usable session, so it counts as a failure
    // here, while read() and write() pass Closed on to the caller.
    if (result == Result::Closed) {
        m_errorText = QStringLiteral("TLS error: handshake failed (connection closed by peer)");
        return Result::Failed;
    }
    return result;
}

TlsSession::Result TlsSession::read(char *buffer, std::size_t size, std::size_t &received)
{
    ERR_clear_error();
    errno = 0;
    received = 0;
    const int ret = SSL_read_ex(m_ssl, buffer, size, &received);
    // Done may come with fewer bytes than size; received says how many are valid.
    return ret == 1 ? Result::Done : outcome(ret, "read failed");
}

TlsSession::Result TlsSession::write(const char *data, std::size_t size, std::size_t &written)
{
    ERR_clear_error();
    errno = 0;
    written = 0;
    const int ret = SSL_write_ex(m_ssl, data, size, &written);
    // The context allows partial writes, so Done may come with written below size and the caller
    // has to send the rest. After a wait the same data must be offered again, though the buffer
    // may have moved.
    return ret == 1 ? Result::Done : outcome(ret, "write failed");
}

void TlsSession::shutdown()
{
    // SSL_shutdown() is an error before the handshake is complete. One call sends the closing
    // alert without waiting for the peer's; its result is ignored, and the queue is cleared so
    // that a failure does not surface in a later call on this thread.
    if (m_established) {
        ERR_clear_error();
        SSL_shutdown(m_ssl);
        ERR_clear_error();
    }
}

// Without a chain check OpenSSL would report 0, meaning OK, even if no certificate came. The 1 is
// X509_V_ERR_UNSPECIFIED and keeps that case from looking verified.
long TlsSession::verifyResult() const { return m_chainChecked ? SSL_get_verify_result(m_ssl) : 1; }

QString TlsSession::verifyResultText() const
{
    return QString::fromUtf8(X509_verify_cert_error_string(verifyResult()));
}

QString TlsSession::sslVersion() const
{
    return m_established ? QString::fromLatin1(SSL_get_version(m_ssl)) : QString();
}

QString TlsSession::cipherName() const
{
    const SSL_CIPHER *cipher = m_established ? SSL_get_current_cipher(m_ssl) : nullptr;
    return cipher != nullptr ? QString::fromLatin1(SSL_CIPHER_get_name(cipher)) : QString();
}

int TlsSession::cipherBits() const
{
    const SSL_CIPHER *cipher = m_established ? SSL_get_current_cipher(m_ssl) : nullptr;
    return cipher != nullptr ? SSL_CIPHER_get_bits(cipher, nullptr) : 0;
}

// Returns the algorithm's key length, which OpenSSL writes through the second argument, whereas
// cipherBits() returns the effective strength: for triple DES 168 against 112.
int TlsSession::cipherAlgBits() const
{
    const SSL_CIPHER *cipher = m_established ? SSL_get_current_cipher(m_ssl) : nullptr;
    int bits = 0;
    if (cipher != nullptr)
        SSL_CIPHER_get_bits(cipher, &bits);
    return bits;
}

QString TlsSession::peerName() const
{
    // The certificate is only borrowed from the session and must not be freed here.
    X509 *certificate = SSL_get0_peer_certificate(m_ssl);
    if (certificate == nullptr)
        return {};
    X509_NAME *subject = X509_get_subject_name(certificate);
    const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (index >= 0) {
        unsigned char *text = nullptr;
        // On success OpenSSL allocates the text, which is copied into the QString before it is
        // freed.
        const int length = ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
        if (length >= 0) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char *>(text), length);
            OPENSSL_free(text);
            return name;
        }
    }
    // Without a usable common name the whole subject is returned as one line in RFC 2253 form.
    BIO *memory = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(memory, subject, 0, XN_FLAG_RFC2253);
    char *data = nullptr;
    const long length = BIO_get_mem_data(memory, &data);
    // data points into the BIO's own memory, so the copy has to be made before BIO_free().
    const QString name = QString::fromUtf8(data, static_cast<qsizetype>(length));
    BIO_free(memory);
    return name;
}
