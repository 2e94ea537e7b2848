#pragma once

#include <QString>

#include <stdexcept>

// A mail protocol client refused to go on: a value from outside would change
// the command line, TLS was required and could not be had, or the server's
// reply is beyond what the client accepts. The message says which.
class ProtocolError : public std::runtime_error
{
public:
    explicit ProtocolError(const QString &message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};
