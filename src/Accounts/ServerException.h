#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <stdexcept>

// The failure the check cycle raises itself, with a translated message. The
// message ends the check; the account's status shows the protocol layer's
// error text composed from it.
class ServerException : public std::runtime_error
{
public:
    explicit ServerException(const QString &message);

    QString message() const { return QString::fromUtf8(what()); }
};

namespace ExceptionText {

// The exception's message: what() read as UTF-8.
QString message(const std::exception &exception);
// The name of the exception's class as written in the source ("SocketError").
QString className(const std::exception &exception);
// A stack trace of the calling thread, one frame a line.
QString currentStackTrace();

} // namespace ExceptionText
