#pragma once

#include "Platform/ProxyTargets.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

// Limits of every web request. A stalled or endless answer ends the request
// instead of holding its thread.
struct HttpLimits
{
    int connectTimeoutMs = 15000;     // TCP connect, proxy dialogue and TLS handshake
    int lowSpeedSeconds = 30;         // ends a transfer below one byte per second for this long
    int totalTimeoutMs = 120000;      // the whole request
    qsizetype maxBodyBytes = 1 << 20; // a longer body is cut here

    bool operator==(const HttpLimits &) const = default;
};

// One blocking HTTP/1.1 client on libcurl, used by one thread at a time.
// Redirects are never followed here: the caller decides. TLS peers are always
// verified (host name included) against cacert.pem beside the program when it
// exists, otherwise the system's trust store. The proxy is the one set with
// setHttpProxy()/setSocksProxy() and nothing else: without one the request
// goes direct, whatever proxy the environment names.
class HttpSend : public WebRequestProxyTarget
{
public:
    HttpSend();
    ~HttpSend() override;
    HttpSend(const HttpSend &) = delete;
    HttpSend &operator=(const HttpSend &) = delete;

    void setUserAgent(const QString &userAgent) { m_userAgent = userAgent; }
    QString userAgent() const { return m_userAgent; }
    void setHttpProxy(const ProxyServer &proxy) override { m_httpProxy = proxy; }
    void setSocksProxy(const ProxyServer &proxy) override { m_socksProxy = proxy; }
    ProxyServer httpProxy() const { return m_httpProxy; }
    ProxyServer socksProxy() const { return m_socksProxy; }

    // True when an HTTP answer arrived (whatever its status); false when the
    // connection failed, with the reason in lastErrorDesc().
    bool httpMethod(const QString &method, const QString &url);

    int resultCode() const { return m_resultCode; }
    QString resultString() const { return m_resultString; } // the reason phrase
    // The answer's header lines without line ends, its status line first.
    const QStringList &headers() const { return m_headers; }
    const QByteArray &document() const { return m_document; }
    // True when the body was longer than the limit and was cut.
    bool documentCut() const { return m_documentCut; }
    QString lastErrorDesc() const { return m_lastErrorDesc; }

    // Drops the connection kept for the next request.
    void abort();
    // A request ends as failed soon after the flag is set (checked about once a
    // second and on every piece of data); null for none.
    void setCancelFlag(const std::atomic<bool> *flag) { m_cancel = flag; }
    // Empties the answer (document, headers, code, error).
    void clear();

    // Program-wide limits of the following requests (any thread).
    static void setLimits(const HttpLimits &limits);
    static HttpLimits limits();
    // Host and port pairs reached at another address, "host:port:address:port"
    // entries; lets tests send the requests for named hosts to loopback servers.
    static void setConnectTo(const QStringList &entries);

private:
    static size_t onBody(char *data, size_t size, size_t count, void *self);
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static int onProgress(void *self, std::int64_t, std::int64_t, std::int64_t, std::int64_t);
    void applyProxy();

    void *m_curl = nullptr;
    const std::atomic<bool> *m_cancel = nullptr;
    QString m_userAgent;
    ProxyServer m_httpProxy;
    ProxyServer m_socksProxy;
    qsizetype m_maxBodyBytes = 0;

    int m_resultCode = 0;
    QString m_resultString;
    QStringList m_headers;
    QByteArray m_document;
    bool m_documentCut = false;
    QString m_lastErrorDesc;
};
