/*
 * Keeps a client's connection parameters behind one mutex per object: getters return a copy taken
 * under the lock, setters replace the value under it. Each call locks on its own, so a host and a
 * port read one after the other may come from different settings if another thread writes in
 * between.
 */
#include "Platform/Network/ProtocolClient.h"

ProtocolClient::ProtocolClient() = default;
ProtocolClient::~ProtocolClient() = default;

namespace {

template <typename Value>
Value readLocked(std::mutex &mutex, const Value &field)
{
    // The returned copy is made before the guard lets go, so no caller holds a reference to a
    // field that another thread may be writing.
    std::lock_guard guard(mutex);
    return field;
}

template <typename Value>
void writeLocked(std::mutex &mutex, Value &field, const Value &value)
{
    std::lock_guard guard(mutex);
    field = value;
}

} // namespace

QString ProtocolClient::targetHost() const { return readLocked(m_mutex, m_targetHost); }
void ProtocolClient::setTargetHost(const QString &host) { writeLocked(m_mutex, m_targetHost, host); }
QString ProtocolClient::targetPort() const { return readLocked(m_mutex, m_targetPort); }
void ProtocolClient::setTargetPort(const QString &port) { writeLocked(m_mutex, m_targetPort, port); }
QString ProtocolClient::userName() const { return readLocked(m_mutex, m_userName); }
void ProtocolClient::setUserName(const QString &userName) { writeLocked(m_mutex, m_userName, userName); }
QString ProtocolClient::password() const { return readLocked(m_mutex, m_password); }
void ProtocolClient::setPassword(const QString &password) { writeLocked(m_mutex, m_password, password); }
int ProtocolClient::timeout() const { return readLocked(m_mutex, m_timeout); }
void ProtocolClient::setTimeout(int milliseconds) { writeLocked(m_mutex, m_timeout, milliseconds); }

QByteArray ProtocolClient::wireText(const QString &text) { return text.toUtf8(); }
