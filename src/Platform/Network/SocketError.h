#pragma once

#include <QString>

#include <stdexcept>

// The error every failing socket operation raises (or records, with raising off).
// The code is the system's errno value; failures that have no errno of their own
// use one that fits: EPROTO for TLS (the description is OpenSSL's text),
// ECONNREFUSED for a proxy that refuses the tunnel, ETIMEDOUT for time-outs,
// ECONNRESET for a peer that closed the connection, ECONNABORTED after abort().
// The message is "Socket error <code>: <description>".
class SocketError : public std::runtime_error
{
public:
    SocketError(int code, const QString &description);

    int code() const { return m_code; }
    // The description alone, without "Socket error <code>: ".
    QString errorMessage() const { return m_description; }
    QString message() const { return QString::fromUtf8(what()); }

    // "Socket error <code>: <description>"
    static QString format(int code, const QString &description);

private:
    int m_code;
    QString m_description;
};
