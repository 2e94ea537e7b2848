#pragma once

#include "Accounts/SynaClient.h"

#include <QStringList>

#include <atomic>

// Which logins TPOP3Send::login may try.
enum class TPOP3AuthType : quint8 {
    POP3AuthAll = 0,   // APOP when the greeting carries a time stamp, then USER/PASS
    POP3AuthLogin = 1, // USER/PASS only
    POP3AuthAPOP = 2,  // APOP only
};

// A blocking POP3 client (RFC 1939 with CAPA, STLS and APOP). Each operation
// sends one command and waits for its reply on the calling thread; the status
// line and the reply lines are kept for the caller. Received lines are byte
// text (windows-1252 widened); user name and password go out as UTF-8.
//
// Every boolean result is true only for a reply beginning with "+OK" on a
// socket without error. Socket failures raise SocketError when the socket's
// raising is on. When STLS is asked for and cannot be had, or a value would
// break the command line, ProtocolError is raised and nothing secret is sent.
class TPOP3Send : public TSynaClient
{
public:
    TPOP3Send();

    bool customCommand(const QByteArray &command, bool multiLine);
    // Refills the capability list from CAPA (emptied when CAPA fails).
    bool capability();
    bool login();
    // QUIT, then the socket is closed whatever the reply.
    bool logout();
    bool reset();
    bool noOp();
    bool stat();
    // 0 lists all messages.
    bool list(int value);
    bool retr(int value);
    bool dele(int value);
    bool top(int value, int maxLines);
    // 0 lists all messages.
    bool uidl(int value);
    bool startTls();
    // The first capability line beginning with value (letter case ignored), or "".
    QString findCap(const QString &value) const;

    // Whether the header of the message the last RETR or TOP read ran past the
    // cap (HeaderCap): its kept lines end with the mark field.
    bool headerCut() const { return m_headerCut; }
    // Whether the message the last RETR or TOP read ran past the cap of a
    // whole message (MessageCap): its kept lines end before the cut, and its
    // header holds the mark field.
    bool messageCut() const { return m_messageCut; }
    int resultCode() const { return m_resultCode; }
    QString resultString() const { return m_resultString; }
    // The lines of the last reply as they came (dot-stuffing undone).
    const QList<QByteArray> &fullResultBytes() const { return m_replyLines; }
    // The same as byte text, widened when first asked for.
    const QStringList &fullResult() const;
    int statCount() const { return m_statCount; }
    int statSize() const { return m_statSize; }
    qint64 listSize() const { return m_listSize; }
    QString timeStamp() const { return m_timeStamp; }

    TPOP3AuthType authType() const { return m_authType.load(); }
    void setAuthType(TPOP3AuthType type) { m_authType.store(type); }
    // Upgrade a plain connection with STLS; the login fails when that cannot be done.
    bool autoTls() const { return m_autoTls.load(); }
    void setAutoTls(bool value) { m_autoTls.store(value); }
    // TLS from the first byte.
    bool fullSsl() const { return m_fullSsl.load(); }
    void setFullSsl(bool value) { m_fullSsl.store(value); }

private:
    // message: the reply of RETR or TOP (see readMessageLines).
    bool readResult(bool full, bool message = false);
    // The lines of a message: its header kept up to its cap and the whole up to
    // the message's cap, the rest dropped as it comes.
    void readMessageLines();
    bool connect();
    // CAPA, and STLS with a second CAPA when the connection is to be protected.
    bool negotiate();
    bool authLogin();
    bool authApop();
    void readTimeStamp();

    int m_resultCode = 0;
    bool m_headerCut = false;
    bool m_messageCut = false;
    QString m_resultString;
    QList<QByteArray> m_replyLines;
    mutable QStringList m_fullResult;
    mutable bool m_fullResultWidened = true;
    int m_statCount = 0;
    int m_statSize = 0;
    qint64 m_listSize = 0; // 64-bit: the sum over a whole mailbox may pass 2 GiB
    QString m_timeStamp;
    std::atomic<TPOP3AuthType> m_authType{TPOP3AuthType::POP3AuthAll};
    QStringList m_pop3cap;
    std::atomic<bool> m_autoTls{false};
    std::atomic<bool> m_fullSsl{false};
};
