#pragma once

#include "Platform/Network/TlsSettings.h"

#include <QString>

#include <cstddef>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

// What a step of a TLS session needs or came to.
enum class TlsSessionResult { Done, WantRead, WantWrite, Closed, Failed };

// One client-side TLS session over a connected, non-blocking socket, through
// OpenSSL 3. It never waits: every step says what it needs (readable or
// writable socket) and BlockSocket does the waiting, with its time-outs and
// abort. Writes go through send(MSG_NOSIGNAL), so a closed peer never raises
// SIGPIPE.
class TlsSession
{
public:
    using Result = TlsSessionResult;

    // host: the name given to connect(); used for SNI and the certificate check
    // unless the settings name another. Throws SocketError when the context
    // cannot be set up (an unreadable CA file, for instance).
    TlsSession(int fd, const TlsSettings &settings, const QString &host);
    ~TlsSession();
    TlsSession(const TlsSession &) = delete;
    TlsSession &operator=(const TlsSession &) = delete;

    Result handshake();
    Result read(char *buffer, std::size_t size, std::size_t &received);
    Result write(const char *data, std::size_t size, std::size_t &written);
    // Sends close_notify once, without waiting for the peer's.
    void shutdown();

    // What the last Failed step reported: OpenSSL's error text or the system's.
    QString errorText() const { return m_errorText; }
    bool isEstablished() const { return m_established; }

    // OpenSSL's verification result of the peer certificate (X509_V_OK = 0, or
    // an X509_V_ERR_* code); 1 while no certificate has been checked.
    long verifyResult() const;
    QString verifyResultText() const;
    QString sslVersion() const; // "TLSv1.3"; empty before the handshake
    QString cipherName() const;
    int cipherBits() const;    // secret bits used
    int cipherAlgBits() const; // bits of the algorithm
    // The common name of the peer certificate's subject (the whole subject when
    // it has none); empty without a certificate.
    QString peerName() const;

    void noteChainChecked() { m_chainChecked = true; }

private:
    Result outcome(int ret, const char *what);

    SSL_CTX *m_context = nullptr;
    SSL *m_ssl = nullptr;
    bool m_established = false;
    bool m_chainChecked = false;
    QString m_errorText;
};
