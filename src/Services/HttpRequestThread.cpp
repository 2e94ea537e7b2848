/*
 * Fetches text over HTTP on a worker thread and leaves the outcome in a result code and a result
 * text, both reset at the start of each request. Redirects are followed here, one hop at a time,
 * and only to addresses registered earlier through addAllowedRedirect. Only a 200 yields a body,
 * decoded and with uniform line ends; otherwise the returned string is empty and m_resultText
 * tells why. Standard exceptions thrown during a request end in the same two fields.
 */
#include "Services/HttpRequestThread.h"

#include "Accounts/ServerTexts.h"
#include "Services/VersionInfo.h"
#include "Platform/AnsiText.h"
#include "Platform/Http/HttpSend.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"

#include <QStringDecoder>

using ServerTexts::_;

namespace {

// The translated "Server response: %s (code %s)" filled in, and an empty line.
QString serverResponseText(const QString &reason, int code)
{
    QString text = _("Server response: %s (code %s)");
    const qsizetype first = text.indexOf(QStringLiteral("%s"));
    qsizetype from = 0;
    if (first >= 0) {
        text.replace(first, 2, reason);
        // The second search starts behind the inserted reason, so a "%s" inside the server's own
        // words is not taken for the code's place. "Not Found" and 404 give "Server response: Not
        // Found (code 404)".
        from = first + reason.size();
    }
    const qsizetype second = text.indexOf(QStringLiteral("%s"), from);
    if (second >= 0)
        text.replace(second, 2, QString::number(code));
    return text + QStringLiteral("\n\n");
}

} // namespace

// The object deletes itself after its body has returned, so results must be picked up in the body
// or in the on-terminate handler.
HttpRequestThread::HttpRequestThread(const QString &name) : Thread(name) { setFreeOnTerminate(true); }

void HttpRequestThread::addAllowedRedirect(const QString &url) { m_allowedRedirects.append(url); }

QString HttpRequestThread::userAgent()
{
    return QStringLiteral("Mozilla/3.0 (Velmorant ") + VersionInfo::instance().getVersionText() + QLatin1Char(')');
}

QString HttpRequestThread::get(const QString &url)
{
    HttpSend client;
    return request(client, QStringLiteral("GET"), url);
}

QString HttpRequestThread::request(HttpSend &client, const QString &method, const QString &url)
{
    m_resultCode = 0;
    m_resultText.clear();
    QString current = url;
    QString body;
    try {
        // Shut-down ends a request that is still waiting.
        client.setCancelFlag(&terminatedFlag());
        client.setUserAgent(userAgent());
        // Read anew for every request: none unless the settings name one.
        client.setHttpProxy({});
        client.setSocksProxy({});
        if (GlobalSettings::instance && GlobalSettings::instance->getCommon())
            GlobalSettings::instance->getCommon()->applyHttpProxy(client);
        int redirects = 0;
        for (;;) {
            // False means that no usable answer came; an error status from the server counts as an
            // answer and is handled further down.
            if (!client.httpMethod(method, current)) {
                m_resultCode = noAnswer;
                m_resultText = _("Error") + QStringLiteral(": ") + client.lastErrorDesc();
                break;
            }
            m_resultCode = client.resultCode();
            if (m_resultCode == 301 || m_resultCode == 302) {
                // The target is read from the headers before the client is cleared for the next
                // hop. It is made absolute first, so the allowed list has to hold full addresses;
                // they are compared whole, ignoring case. A refused target leaves the 301 or 302
                // in m_resultCode.
                current = getRedirectLocation(client.headers(), current);
                if (current.isEmpty() || !m_allowedRedirects.contains(current, Qt::CaseInsensitive)) {
                    m_resultText = QStringLiteral("Invalid redirect");
                    break;
                }
                client.abort();
                client.clear();
                // Exactly maxRedirects hops are followed; one more allowed redirect ends the
                // request with an empty body.
                if (redirects < maxRedirects) {
                    ++redirects;
                    continue;
                }
                m_resultText = QStringLiteral("Too many redirects");
                break;
            }
            if (m_resultCode == 200)
                body = bodyText(client.document());
            else
                m_resultText = serverResponseText(client.resultString(), m_resultCode);
            break;
        }
    } catch (const std::exception &exception) {
        m_resultCode = noAnswer;
        QString message = QString::fromUtf8(exception.what());
        if (!message.isEmpty())
            message += QLatin1Char(' ');
        m_resultText = _("Error") + QStringLiteral(": ") + message + client.lastErrorDesc();
        body.clear();
    }
    return body;
}

// Puts the exception's message in front of what the last request reported. The old code is tested
// before it is overwritten, since 0 means that no request has left a result yet.
void HttpRequestThread::setException(const std::exception &exception)
{
    const QString message = QString::fromUtf8(exception.what());
    QString text = message.isEmpty() ? QString() : _("Error") + QStringLiteral(": ") + message + QStringLiteral("\n\n");
    if (m_resultCode != 0)
        text += m_resultText;
    m_resultCode = noAnswer;
    m_resultText = text;
}

QString HttpRequestThread::getRedirectLocation(const QStringList &headerLines, const QString &url)
{
    QString value;
    bool found = false;
    // Starts at 1 to pass over the status line; the first line containing the name wins.
    for (qsizetype i = 1; i < headerLines.size() && !found; ++i) {
        const qsizetype at = headerLines.at(i).indexOf(QStringLiteral("Location"));
        if (at >= 0) {
            // The 10 covers the eight letters of "Location", the colon and one blank.
            value = headerLines.at(i).mid(at + 10).trimmed();
            found = true;
        }
    }
    if (!value.startsWith(QLatin1Char('/')))
        return value;
    qsizetype slash = -1;
    for (int n = 0; n < 3; ++n) {
        slash = url.indexOf(QLatin1Char('/'), slash + 1);
        if (slash < 0)
            return value;
    }
    return url.left(slash) + value;
}

QString HttpRequestThread::bodyText(const QByteArray &document)
{
    QString text;
    // A byte order mark picks the decoder and is cut off, so it never shows up in the text;
    // without one the bytes go through AnsiText.
    if (document.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(document.mid(3));
    else if (document.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringDecoder::Utf16LE)(document.mid(2));
    else if (document.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringDecoder::Utf16BE)(document.mid(2));
    else
        text = AnsiText::decode(document);
    QString result;
    result.reserve(text.size() + text.size() / 32 + 2);
    qsizetype start = 0;
    const qsizetype length = text.size();
    while (start < length) {
        qsizetype end = start;
        while (end < length && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        result += QStringView(text).mid(start, end - start);
        result += QStringLiteral("\r\n");
        // CR LF counts as one break, a lone CR or LF as one each: "a\rb\n\nc" becomes the lines a,
        // b, an empty one and c. The last line gets its line end too, while an empty text stays
        // empty.
        if (end < length && text.at(end) == u'\r' && end + 1 < length && text.at(end + 1) == u'\n')
            ++end;
        start = end + 1;
    }
    return result;
}
