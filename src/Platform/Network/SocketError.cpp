/*
 * Formats the full message once for what() and keeps the code and bare description beside it.
 */
#include "Platform/Network/SocketError.h"

SocketError::SocketError(int code, const QString &description)
    : std::runtime_error(format(code, description).toStdString()), m_code(code), m_description(description)
{}

QString SocketError::format(int code, const QString &description)
{
    return QStringLiteral("Socket error %1: %2").arg(code).arg(description);
}
