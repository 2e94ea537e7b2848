/*
 * Performs one blocking request per httpMethod() call on a libcurl handle that the object keeps
 * between calls. Each call empties the old answer, resets the handle, sets its options from the
 * shared limits and the object's own settings, and runs the transfer, during which libcurl passes
 * headers and body to the static callbacks with this object as their context. The limits and
 * address redirections are shared by all objects under settingsMutex and read at the start of a
 * call, so a change reaches later requests and not one already running.
 */
#include "Platform/Http/HttpSend.h"

#include "Platform/Network/TlsSettings.h"

#include <curl/curl.h>

#include <mutex>

namespace {

std::mutex settingsMutex;
HttpLimits currentLimits;
QStringList connectTo;

void initialiseOnce()
{
    // Threads that construct their first clients together wait here until the one global set-up is
    // done, before they create their handles.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURL *handle(void *curl) { return static_cast<CURL *>(curl); }

// libcurl keeps the list for the transfer; it is freed after the transfer.
struct StringList
{
    curl_slist *list = nullptr;
    ~StringList() { curl_slist_free_all(list); }
    // curl_slist_append copies the text, so the temporary UTF-8 buffer may go at the end of the
    // statement.
    void append(const QString &text) { list = curl_slist_append(list, text.toUtf8().constData()); }
};

} // namespace

HttpSend::HttpSend()
{
    initialiseOnce();
    m_curl = curl_easy_init();
}

HttpSend::~HttpSend() { curl_easy_cleanup(handle(m_curl)); }

void HttpSend::setLimits(const HttpLimits &limits)
{
    std::lock_guard guard(settingsMutex);
    currentLimits = limits;
}

HttpLimits HttpSend::limits()
{
    std::lock_guard guard(settingsMutex);
    return currentLimits;
}

void HttpSend::setConnectTo(const QStringList &entries)
{
    std::lock_guard guard(settingsMutex);
    connectTo = entries;
}

int HttpSend::onProgress(void *self, std::int64_t, std::int64_t, std::int64_t, std::int64_t)
{
    const auto *send = static_cast<HttpSend *>(self);
    // A non-zero value makes libcurl end the transfer, which httpMethod() then reports as a
    // failure.
    return send->m_cancel && send->m_cancel->load() ? 1 : 0;
}

void HttpSend::abort()
{
    // A fresh handle: the kept connection goes with the old one.
    curl_easy_cleanup(handle(m_curl));
    m_curl = curl_easy_init();
}

void HttpSend::clear()
{
    m_resultCode = 0;
    m_resultString.clear();
    m_headers.clear();
    m_document.clear();
    m_documentCut = false;
    m_lastErrorDesc.clear();
}

// Appends a piece of the body up to the limit. With 1000 bytes of room and a piece of 1500, the
// first 1000 are kept, the cut is noted and the 0 returned becomes a write error in libcurl, which
// httpMethod() accepts because of that note. A body of exactly the limit is not cut.
size_t HttpSend::onBody(char *data, size_t size, size_t count, void *self)
{
    auto *client = static_cast<HttpSend *>(self);
    const qsizetype bytes = static_cast<qsizetype>(size * count);
    const qsizetype room = client->m_maxBodyBytes - client->m_document.size();
    if (bytes > room) {
        // append() takes a negative length to mean null-terminated text, which this data need not
        // be.
        client->m_document.append(data, qMax<qsizetype>(room, 0));
        client->m_documentCut = true;
        return 0; // ends the transfer
    }
    client->m_document.append(data, bytes);
    return size * count;
}

size_t HttpSend::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto *client = static_cast<HttpSend *>(self);
    QByteArray line(data, static_cast<qsizetype>(size * count));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        // A new answer (after an interim one such as 100 Continue).
        client->m_headers.clear();
        // In "HTTP/1.1 404 Not Found" the reason starts at 8 + 3 + 2 = 13, counting both spaces,
        // so "Not Found" keeps its own space. A status line without a reason gives an empty
        // string.
        const QList<QByteArray> parts = line.split(' ');
        client->m_resultString =
            parts.size() > 2 ? QString::fromLatin1(line.mid(parts[0].size() + parts[1].size() + 2)) : QString();
    }
    if (!line.isEmpty())
        client->m_headers.append(QString::fromLatin1(line));
    // The full size is returned for the blank line after the headers too; any other value would
    // end the transfer.
    return size * count;
}

void HttpSend::applyProxy()
{
    CURL *curl = handle(m_curl);
    // The HTTP proxy wins when both are set.
    const bool http = !m_httpProxy.host.isEmpty();
    const ProxyServer &proxy = http ? m_httpProxy : m_socksProxy;
    if (proxy.host.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, ""); // also keeps the environment's proxy out
        return;
    }
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.host.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
    // With SOCKS5_HOSTNAME the proxy resolves the target's host name, so no local lookup is made
    // for it.
    curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(http ? CURLPROXY_HTTP : CURLPROXY_SOCKS5_HOSTNAME));
    if (!proxy.user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy.user.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxy.password.toUtf8().constData());
    }
}

bool HttpSend::httpMethod(const QString &method, const QString &url)
{
    clear();
    CURL *curl = handle(m_curl);
    if (!curl) {
        m_lastErrorDesc = QStringLiteral("The HTTP client could not be created");
        return false;
    }
    // The reset drops the last request's options, so a proxy or cancel flag since removed has no
    // effect, but it keeps open connections for reuse.
    curl_easy_reset(curl);
    const HttpLimits limits = HttpSend::limits();
    StringList redirections;
    {
        // The lock covers the whole walk, as setConnectTo() may replace the list from another
        // thread.
        std::lock_guard guard(settingsMutex);
        for (const QString &entry : connectTo)
            redirections.append(entry);
    }
    m_maxBodyBytes = limits.maxBodyBytes;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, url.toUtf8().constData());
    if (method == QLatin1String("GET"))
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    else
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which would not suit a program with many
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, m_userAgent.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QString caFile = TlsSettings::defaultCaFile();
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, ""); // the environment's exceptions do not apply either
    // Keeps a proxy's reply to CONNECT away from onHeader(), so that the headers are those of the
    // server's answer.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (redirections.list)
        curl_easy_setopt(curl, CURLOPT_CONNECT_TO, redirections.list);
    applyProxy();
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpSend::onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &HttpSend::onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    if (m_cancel) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &HttpSend::onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        // Progress calls are off by default; without this onProgress() would not run.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    // A flag that is already set ends the request before a connection is opened.
    if (m_cancel && m_cancel->load()) {
        m_lastErrorDesc = QStringLiteral("Cancelled");
        m_resultCode = 0;
        m_headers.clear();
        m_document.clear();
        return false;
    }

    const CURLcode result = curl_easy_perform(curl);
    // The error buffer and the redirection list are locals, while the handle lives on, so it must
    // not keep pointers to them.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_CONNECT_TO, nullptr);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    // A write error counts as an answer only when onBody() caused it by cutting the body. If the
    // connection breaks after a 200 status line, the request still fails, with code 0 and the
    // partial headers and body dropped.
    if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && m_documentCut)) {
        m_resultCode = static_cast<int>(code);
        return true;
    }
    m_lastErrorDesc = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(result));
    m_resultCode = 0;
    m_headers.clear();
    m_document.clear();
    return false;
}
