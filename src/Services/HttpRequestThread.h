#pragma once

#include "Platform/Threadhelper.h"

#include <QString>
#include <QStringList>

#include <exception>

class HttpSend;

// Base of the program's web request threads (update check, auto-configuration
// lookup). The subclass supplies the body, which calls get() and reads the
// result code and text after each request; redirects are followed only to the
// URLs the subclass allowed. The object frees itself after its body (and the
// termination handler a subclass sets); create it with new, then start().
class HttpRequestThread : public ThreadHelper::Thread
{
public:
    // The code of a request that got no HTTP answer; no server sends it.
    static constexpr int noAnswer = 999;
    static constexpr int maxRedirects = 9;

    explicit HttpRequestThread(const QString &name);

    void addAllowedRedirect(const QString &url);
    // One GET with a client of its own; the body as text with CR LF line ends.
    QString get(const QString &url);
    QString request(HttpSend &client, const QString &method, const QString &url);

    int getResultCode() const { return m_resultCode; }
    QString getResultText() const { return m_resultText; }
    // Records an exception the subclass caught around its body.
    void setException(const std::exception &exception);

    // The value of the first header line holding "Location", made absolute
    // when it begins with "/"; "" when there is none.
    static QString getRedirectLocation(const QStringList &headerLines, const QString &url);
    // A body as text: a byte-order mark picks UTF-8 or UTF-16, otherwise the
    // program's text-file rule; every line ends in CR LF.
    static QString bodyText(const QByteArray &document);
    static QString userAgent();

private:
    int m_resultCode = 0;
    QString m_resultText;
    QStringList m_allowedRedirects;
};
