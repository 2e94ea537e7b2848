/*
 * Plays a mail server in memory, so that a check meets whatever refusal, error or wait a test has
 * scripted. Each session operation first goes through play(), which counts and logs the call and
 * applies its outcome; only when that returns true does the operation answer from the mailbox or
 * change anything. One mutex guards the script, the log, the counters and the connection flags.
 * One condition variable works both ways: the worker announces that it waits, and release() or an
 * abort wakes it.
 */
#include "ScriptedServer.h"

#include "support/RawLines.h"

#include "Mail/Mail.h"
#include "Platform/Network/SocketError.h"

#include <algorithm>
#include <cerrno>
#include <functional>

namespace {

// These names are the first word of the entries in calls(), so tests compare against them. The
// switch has no default, which lets a compiler warn about an Op without a name.
const char *opName(ScriptedServer::Op op)
{
    using Op = ScriptedServer::Op;
    switch (op) {
    case Op::Connect: return "Connect";
    case Op::Login: return "Login";
    case Op::OpenInbox: return "OpenInbox";
    case Op::MailCount: return "MailCount";
    case Op::MailboxSize: return "MailboxSize";
    case Op::UidList: return "UidList";
    case Op::MailSize: return "MailSize";
    case Op::MailState: return "MailState";
    case Op::MailTop: return "MailTop";
    case Op::Delete: return "Delete";
    case Op::Expunge: return "Expunge";
    case Op::Retrieve: return "Retrieve";
    case Op::ReadFlags: return "ReadFlags";
    case Op::StoreFlag: return "StoreFlag";
    case Op::Disconnect: return "Disconnect";
    }
    return "?";
}

SocketError abortedError() { return SocketError(ECONNABORTED, QStringLiteral("Software caused connection abort")); }

} // namespace

ScriptedServer::ScriptedServer(ServerEventHandler serverHandler, MailEventHandler mailHandler)
    : BaseServer(-1, std::move(serverHandler), std::move(mailHandler))
{}

ScriptedServer::~ScriptedServer()
{
    // An operation in Hang does not wake on an abort, so it is let go before the worker is
    // stopped. Both steps belong in this destructor: once it ends, the mutex and the condition
    // variable that a waiting play() uses are destroyed.
    release();
    stopWorker();
}

void ScriptedServer::script(Op op, Outcome outcome, int call)
{
    std::lock_guard guard(m_mutex);
    // A second outcome for the same op and call replaces the first. An entry for call 0 and one
    // for a certain call can stand side by side.
    m_script[op][call] = outcome;
}

void ScriptedServer::clearScript()
{
    std::lock_guard guard(m_mutex);
    m_script.clear();
}

QStringList ScriptedServer::calls() const
{
    std::lock_guard guard(m_mutex);
    return m_calls;
}

void ScriptedServer::clearCalls()
{
    std::lock_guard guard(m_mutex);
    m_calls.clear();
    // Numbering starts again too: a call number given to script() counts from the last
    // clearCalls().
    m_callCounts.clear();
}

bool ScriptedServer::waitUntilBlocked(int times)
{
    std::unique_lock lock(m_mutex);
    // m_waits only grows and is not lowered when a wait ends. After one finished wait, a test that
    // looks for the next one has to pass 2.
    return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_waits >= times; });
}

void ScriptedServer::release()
{
    std::lock_guard guard(m_mutex);
    // A counter instead of a flag: a waiter compares it with the value it saw on entry. An
    // operation that began at 0 goes on when this makes it 1, while one that starts to wait
    // afterwards needs another release.
    ++m_releases;
    m_changed.notify_all();
}

QStringList ScriptedServer::storedFlags() const
{
    std::lock_guard guard(m_mutex);
    return m_storedFlags;
}

int ScriptedServer::sessionPasswordForgotten() const
{
    std::lock_guard guard(m_mutex);
    return m_forgotten;
}

QString ScriptedServer::errorTextOf(const std::exception &exception)
{
    return QStringLiteral("Error text: ") + QString::fromUtf8(exception.what());
}

void ScriptedServer::abortConnection()
{
    std::lock_guard guard(m_mutex);
    // Stays set until resetConnectionAbort(), so later operations other than Connect fail as well,
    // not just the one waiting now.
    m_connectionAborted = true;
    m_changed.notify_all();
}

void ScriptedServer::resetConnectionAbort()
{
    std::lock_guard guard(m_mutex);
    m_connectionAborted = false;
}

bool ScriptedServer::play(Op op, const QString &detail)
{
    std::unique_lock lock(m_mutex);
    // Counted and logged before the outcome is known, so refused and failing calls appear in
    // calls() too.
    const int call = ++m_callCounts[op];
    m_calls.append(detail.isEmpty() ? QString::fromLatin1(opName(op))
                                    : QString::fromLatin1(opName(op)) + QLatin1Char(' ') + detail);
    // Like a socket after an abort: every operation on the wire fails.
    if (m_connectionAborted && op != Op::Connect)
        throw abortedError();
    const auto scripted = m_script.constFind(op);
    if (scripted == m_script.constEnd())
        return true;
    // An entry for exactly this call wins over the one for every call. With Refuse at 0 and Raise
    // at 3, calls 1 and 2 are refused, call 3 throws and call 4 is refused again.
    const auto outcome =
        scripted->constFind(call) != scripted->constEnd() ? scripted->constFind(call) : scripted->constFind(0);
    if (outcome == scripted->constEnd())
        return true;
    switch (*outcome) {
    case Outcome::Refuse: return false;
    case Outcome::Raise: throw SocketError(ETIMEDOUT, QStringLiteral("Connection timed out"));
    case Outcome::Block:
    case Outcome::Hang:
    case Outcome::Pause: {
        const bool wakesOnAbort = *outcome != Outcome::Hang;
        // The lock is held from here until wait() gives it up, so a test woken by
        // waitUntilBlocked() cannot call release() before the old count is stored. No wake-up gets
        // lost.
        const int releases = m_releases;
        ++m_waits;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_releases != releases || (wakesOnAbort && m_connectionAborted); });
        // The abort is looked at first: if a release and an abort both came, even a paused
        // operation fails.
        if (m_connectionAborted && wakesOnAbort)
            throw abortedError();
        if (*outcome == Outcome::Pause)
            return true;
        throw SocketError(ECONNRESET, QStringLiteral("Connection reset by peer"));
    }
    }
    return true;
}

const ScriptedServer::Message *ScriptedServer::messageAt(int number) const
{
    // Message numbers start at 1, as in the mail protocols; others give null. The pointer goes
    // into the mailbox and holds only until that list changes.
    return number >= 1 && number <= mailbox.size() ? &mailbox[number - 1] : nullptr;
}

bool ScriptedServer::connect()
{
    const bool connected = play(Op::Connect);
    {
        // The lock ends with this block because play() and isConnected() take the same
        // non-recursive mutex, and onConnected() runs in between.
        std::lock_guard guard(m_mutex);
        m_connected = connected;
        m_loggedIn = false;
    }
    if (!connected)
        return false;
    onConnected();
    const bool loggedIn = play(Op::Login);
    std::lock_guard guard(m_mutex);
    m_loggedIn = loggedIn;
    // A refused login still counts as connected; the caller learns of it from isLoggedIn().
    return true;
}

bool ScriptedServer::isConnected() const
{
    std::lock_guard guard(m_mutex);
    return m_connected;
}

bool ScriptedServer::isLoggedIn() const
{
    std::lock_guard guard(m_mutex);
    return m_loggedIn;
}

void ScriptedServer::forgetSessionPassword()
{
    std::lock_guard guard(m_mutex);
    ++m_forgotten;
}

void ScriptedServer::disconnect()
{
    // Closes whatever the server says, and the close ends the check, as the socket layer does.
    const auto closeConnection = [this] {
        {
            std::lock_guard guard(m_mutex);
            m_connected = false;
        }
        // Called with the mutex free, so that whatever it sets off can query this server without a
        // deadlock.
        finishQuery();
    };
    // A Refuse is ignored here, and a raised error is passed on only after the connection is
    // closed.
    try {
        play(Op::Disconnect);
    } catch (...) {
        closeConnection();
        throw;
    }
    closeConnection();
}

bool ScriptedServer::openInbox() { return play(Op::OpenInbox); }

int ScriptedServer::getServerMailCount()
{
    if (!play(Op::MailCount))
        return -1;
    // Any value other than -2 is passed on as it is, even if it contradicts the mailbox.
    return mailCount == -2 ? static_cast<int>(mailbox.size()) : mailCount;
}

qint64 ScriptedServer::getServerMailboxSize()
{
    if (!play(Op::MailboxSize))
        return -1;
    qint64 total = 0;
    for (const Message &message : mailbox)
        total += message.size;
    return total;
}

bool ScriptedServer::getUidList(QStringList &list)
{
    // Emptied before play(), so a refusal or an error leaves no old entries behind.
    list.clear();
    if (!play(Op::UidList))
        return false;
    if (!uidLines.isEmpty()) {
        list = uidLines;
        return true;
    }
    for (int i = 0; i < mailbox.size(); ++i)
        list.append(QStringLiteral("%1 %2").arg(i + 1).arg(mailbox[i].uid));
    return true;
}

qint64 ScriptedServer::getMailSize(int number)
{
    if (!play(Op::MailSize, QString::number(number)))
        return -1;
    const Message *message = messageAt(number);
    return message ? message->size : -1;
}

bool ScriptedServer::fetchMailState(Mail *mail)
{
    if (!play(Op::MailState, QString::number(mail->getNumber())))
        return false;
    const Message *message = messageAt(mail->getNumber());
    // A number outside the mailbox counts as unread, and the call still succeeds.
    mail->setRead(message && message->seen);
    return true;
}

bool ScriptedServer::fetchMailTop(Mail *mail)
{
    mail->getSource().clear();
    if (!play(Op::MailTop, QString::number(mail->getNumber())))
        return false;
    // The top is the first three lines; an unknown number gives an empty source and still true.
    if (const Message *message = messageAt(mail->getNumber()))
        mail->getSource().assign(rawLines(message->lines.mid(0, 3)));
    return true;
}

bool ScriptedServer::retrieveMail(Mail *mail)
{
    mail->getSource().clear();
    if (!play(Op::Retrieve, QString::number(mail->getNumber())))
        return false;
    if (const Message *message = messageAt(mail->getNumber()))
        mail->getSource().assign(rawLines(message->lines));
    return true;
}

bool ScriptedServer::deleteMail(Mail *mail)
{
    if (!play(Op::Delete, QString::number(mail->getNumber())))
        return false;
    std::lock_guard guard(m_mutex);
    // Only marked here: the mailbox and its numbering stay unchanged until expunge().
    m_deletedNumbers.append(mail->getNumber());
    return true;
}

bool ScriptedServer::expunge()
{
    if (!play(Op::Expunge))
        return false;
    std::lock_guard guard(m_mutex);
    // Highest number first, because each removal moves the later messages down. For 1 and 3, index
    // 2 goes and then index 0; the other way round, 3 would no longer fit its message.
    std::sort(m_deletedNumbers.begin(), m_deletedNumbers.end(), std::greater<int>());
    for (int number : m_deletedNumbers)
        if (number >= 1 && number <= mailbox.size())
            mailbox.removeAt(number - 1);
    m_deletedNumbers.clear();
    return true;
}

bool ScriptedServer::getReadFlags(QStringList &list)
{
    list.clear();
    if (!play(Op::ReadFlags))
        return false;
    for (const Message &message : mailbox)
        list.append(message.uid + (message.seen ? QStringLiteral(" 1") : QStringLiteral(" 0")));
    return true;
}

bool ScriptedServer::storeReadFlag(Mail *mail, bool read)
{
    if (!play(Op::StoreFlag, mail->getUid()))
        return false;
    std::lock_guard guard(m_mutex);
    // Clearing the flag is played and logged like setting it, but leaves no entry in
    // storedFlags().
    if (read)
        m_storedFlags.append(mail->getUid());
    return true;
}
