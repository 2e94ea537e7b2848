#pragma once

#include "Platform/Threadhelper.h"

#include <QString>
#include <QStringList>

#include <functional>

class BlockSocket;

// The outcome of a test login.
enum class TestServerResult : int {
    ConnectionFailed = 0, // an exception ended the test
    LoginRejected = 1,    // the server refused the login; its answer is the server response
    Skipped = 2,          // no password: nothing was sent
    LoginAccepted = 3,
};

// Tries the login of new account settings on a thread of its own with the
// accounts' own POP3 or IMAP client: connect, log in, log out. Records the
// whole exchange as a log, the password masked as the client sends it, and
// classifies the outcome. Shorter time-outs than an account's.
class TestServerThread : public ThreadHelper::Thread
{
public:
    enum Protocol { Pop3 = 0, Imap = 1 };

    struct Target
    {
        int type = Pop3;
        QString host;
        int port = 0;
        QString userName;
        QString password;
        bool implicitTls = false;
        bool startTls = false;
        bool acceptAnyCertificate = false;
    };

    // Runs on the main thread when the test has ended; the thread and its log
    // are valid until it returns.
    using Completion = std::function<void(TestServerThread &thread)>;

    static constexpr int replyTimeout = 5000;
    static constexpr int socketTimeout = 3000;

    // Creates and starts the test; the caller keeps no pointer.
    static void start(const Target &target, Completion completion);

    TestServerResult getResult() const { return m_result; }
    QString getServerResponse() const { return m_serverResponse; }
    QString getErrorText() const { return m_errorText; }
    const QStringList &getLog() const { return m_log; }

protected:
    void execute() override;

private:
    TestServerThread(const Target &target, Completion completion);
    template <typename Client>
    void test(Client &client);
    void setupSocket(BlockSocket &socket);

    const Target m_target;
    const Completion m_completion;
    TestServerResult m_result = TestServerResult::ConnectionFailed;
    QString m_serverResponse;
    QString m_errorText;
    QString m_maskingPassword; // as the protocol puts the password on the wire
    QStringList m_log;
};
