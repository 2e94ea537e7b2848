#pragma once

#include "Accounts/BaseServer.h"
#include "Platform/Network/SocketReason.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <exception>

class BlockSocket;
class ProtocolClient;

// The layer of an account between the check cycle and the protocol accounts:
// keeps the login data in the protocol client, sets the client's socket up
// (time-out, TLS, CA bundle, verification, hooks), turns the socket's events
// into the connected flag, the end of a check and query-log lines, and composes
// the texts of the connection's security and of a failed operation.
//
// A protocol account derives from it and
// - creates its client in its constructor and runs setupSocket() on the
//   client's socket with all flags false, and again from setSecurity();
// - calls stopWorker() first thing in its destructor, before the client goes;
// - in connect(): applyMailProxy(checkOptions()), then ignoreNextClose() right before each
//   step that closes the client's socket without ending the session (a login
//   that reconnects), then logs in and stores formatTlsInfo() with setTlsInfo();
// - in getErrorText(): returns formatErrorText() of the exception, the client's
//   socket and the server's last reply (after refreshing the TLS information).
class SynaBaseServer : public BaseServer
{
public:
    SynaBaseServer(qint32 uniqueId, ServerEventHandler serverHandler, MailEventHandler mailHandler);

    // Login data, kept in the client; any thread, under the account's lock.
    QString getHost() const override;
    QString getPassword() const override;
    int getPort() const override;
    QString getUserName() const override;
    bool hasPassword() const override;
    void setLogin(const QString &host, const QString &userName, const QString &password) override;
    void setPort(int port) override;
    void setSessionPassword(const QString &password) override;
    void forgetSessionPassword() override;
    bool isConnected() const override;

    // The form in which the protocol puts a text (the password) into a command.
    virtual QString escapeString(const QString &text) const = 0;
    // The account's protocol client; none only while the account is destroyed.
    virtual ProtocolClient *getClient() const = 0;

    // Raise-on-error, the 60 s connection time-out, the TLS settings and the
    // hooks; stores the TLS information ("unencrypted!" or "no connection").
    void setupSocket(BlockSocket &socket, bool implicitTls, bool startTls, bool tls12, bool tls13,
                     bool acceptAnyCertificate);

    // The socket's hooks, on the thread that drives the socket.
    void onStatus(BlockSocket &socket, SocketReason reason, const QString &value);
    void onMonitor(bool writing, QByteArrayView data);

    // --- texts (no state; also used by the account wizard's test login) ---
    static QString statusReasonText(int reason);
    // A "# " query-log line, or "" for reasons that are not logged.
    static QString formatStatusLine(const BlockSocket &socket, int reason, const QString &value);
    // A "> " or "< " query-log line of at most 512 bytes of data. In data that
    // logs in ("LOGIN ", "PASS "), the password as the protocol escapes it
    // (escapeString) is masked in the form it takes on the wire.
    static QString formatMonitorLine(bool writing, QByteArrayView data, const QString &password);
    // What the query log keeps of the data for that line.
    static QByteArray monitorBytesFor(QByteArrayView data, const QString &password);
    // Whether the part of the data the log shows may hold a login's password.
    static bool mayShowLogin(QByteArrayView data);
    static QString formatCertificateText(const BlockSocket &socket);
    static QString formatTlsInfo(bool tlsInUse, const BlockSocket *socket);
    static QString formatErrorText(const std::exception &exception, const BlockSocket *socket,
                                   const QString &serverResponse);

    static constexpr int connectionTimeout = 60000;
    static constexpr qsizetype monitorBytes = 512;

protected:
    // The next "socket close" event is only logged: the client closes its socket
    // to reconnect, not to end the session.
    void ignoreNextClose();
    // The mail connection proxies of the options (those of the running check), on the client's socket.
    void applyMailProxy(const CheckOptions &options);

    void abortConnection() override;
    void resetConnectionAbort() override;

private:
    int m_closeEventsToIgnore = 0;
    bool m_connected = false;
    bool m_sessionPassword = false;
};
