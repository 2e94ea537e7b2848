#pragma once

#include "Accounts/BaseServer.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>

// A mailbox behind the account protocol interface, scripted per operation, so
// that the check cycle can be driven through each of its branches without a
// network. Each session operation can be made to refuse (false, -1), to raise a
// socket error, to block until the connection is aborted (like a read on a
// silent server), or to hang regardless (a worker stuck outside the network).
//
// The script and the mailbox are set up while no check runs.
class ScriptedServer : public BaseServer
{
public:
    enum class Op {
        Connect,
        Login,
        OpenInbox,
        MailCount,
        MailboxSize,
        UidList,
        MailSize,
        MailState,
        MailTop,
        Delete,
        Expunge,
        Retrieve,
        ReadFlags,
        StoreFlag,
        Disconnect,
    };
    enum class Outcome {
        Refuse, // the server says no
        Raise,  // the connection fails: a SocketError
        Block,  // waits until the connection is aborted, then fails like a socket does
        Hang,   // waits until release(), whatever happens to the connection
        Pause,  // waits until release() and then succeeds; fails like Block on an abort
    };

    struct Message
    {
        QString uid;
        QStringList lines;
        qint64 size = 100;
        bool seen = false;
    };

    ScriptedServer(ServerEventHandler serverHandler, MailEventHandler mailHandler);
    ~ScriptedServer() override;

    // The server's mailbox, in mailbox order.
    QList<Message> mailbox;
    // Lines of the UID list as the server sends them; empty: made from the mailbox.
    QStringList uidLines;
    // What getMailCount answers; -2: the mailbox's size.
    int mailCount = -2;

    // The call-th call of op (1-based; 0 = every call) ends with the outcome.
    void script(Op op, Outcome outcome, int call = 0);
    void clearScript();

    // The session operations in the order called ("MailTop 2", "Delete 1", ...).
    QStringList calls() const;
    void clearCalls();
    // Blocks until operations have begun to wait (block, hang or pause) this
    // many times in all; false after five seconds.
    bool waitUntilBlocked(int times = 1);
    // Lets the operations waiting now go on: a paused one succeeds, the others
    // fail with a socket error.
    void release();
    // Flags that storeReadFlag has set on the server, by UID.
    QStringList storedFlags() const;
    int sessionPasswordForgotten() const;

    static QString errorTextOf(const std::exception &exception);
    using BaseServer::isInCheck;

    // --- the protocol interface ---
    QString getHost() const override { return QStringLiteral("mail.example"); }
    QString getPassword() const override { return QStringLiteral("secret"); }
    int getPort() const override { return 110; }
    QString getUserName() const override { return QStringLiteral("user"); }
    bool isStartTls() const override { return false; }
    bool isImplicitTls() const override { return false; }
    bool isTls12() const override { return false; }
    bool isTls13() const override { return false; }
    bool acceptsAnyCertificate() const override { return false; }
    bool hasPassword() const override { return true; }
    void setLogin(const QString &, const QString &, const QString &) override {}
    void setPort(int) override {}
    void setSecurity(bool, bool, bool, bool, bool) override {}
    void setSessionPassword(const QString &) override {}
    void forgetSessionPassword() override;

    bool connect() override;
    bool isConnected() const override;
    bool deleteMail(Mail *mail) override;
    void disconnect() override;
    bool expunge() override;
    QString getErrorText(const std::exception &exception) override { return errorTextOf(exception); }
    bool isLoggedIn() const override;
    int getServerMailCount() override;
    qint64 getMailSize(int number) override;
    bool fetchMailState(Mail *mail) override;
    bool getReadFlags(QStringList &list) override;
    qint64 getServerMailboxSize() override;
    bool retrieveMail(Mail *mail) override;
    bool openInbox() override;
    bool storeReadFlag(Mail *mail, bool read) override;
    bool fetchMailTop(Mail *mail) override;
    bool getUidList(QStringList &list) override;

protected:
    void abortConnection() override;
    void resetConnectionAbort() override;

private:
    // Records the call and plays its scripted outcome; false for Refuse.
    bool play(Op op, const QString &detail = {});
    const Message *messageAt(int number) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QMap<Op, QMap<int, Outcome>> m_script; // call 0 = every call
    QMap<Op, int> m_callCounts;
    QStringList m_calls;
    QStringList m_storedFlags;
    QList<int> m_deletedNumbers;
    bool m_connectionAborted = false;
    int m_releases = 0;
    int m_waits = 0;
    bool m_connected = false;
    bool m_loggedIn = false;
    int m_forgotten = 0;
};
