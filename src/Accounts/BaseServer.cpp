#include "Accounts/BaseServer.h"

#include "Accounts/GarbageCollector.h"
#include "Mail/CacheWriteReport.h"
#include "Mail/Mail.h"
#include "Accounts/ConnectingServerCounter.h"
#include "Accounts/ServerException.h"
#include "Accounts/ServerTexts.h"
#include "Accounts/SpamScanner.h"
#include "Platform/DateTime.h"

#include <functional>
#include <utility>
#include <vector>

using ServerTexts::_;
using ServerTexts::_n;

namespace {

std::mutex limiterMutex;
int liveAccounts = 0;
ConnectingServerCounter *sharedLimiter = nullptr;

// One failure of a chain of nested exceptions, outermost first.
struct Failure
{
    QString message;
    QString className;
};

void collectFailures(std::exception_ptr failure, std::vector<Failure> &chain)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &exception) {
        QString name = ExceptionText::className(exception);
        // std::throw_with_nested wraps the thrown class in a helper class.
        static const QString wrapper = QStringLiteral("std::_Nested_exception<");
        if (name.startsWith(wrapper) && name.endsWith(QLatin1Char('>')))
            name = name.mid(wrapper.size(), name.size() - wrapper.size() - 1);
        chain.push_back({ExceptionText::message(exception), name});
        try {
            std::rethrow_if_nested(exception);
        } catch (...) {
            collectFailures(std::current_exception(), chain);
        }
    } catch (...) {
        chain.push_back({QStringLiteral("Unknown failure"), QStringLiteral("unknown")});
    }
}

// The text of failure i: its message and the messages of the failures inside it.
QString failureText(const std::vector<Failure> &chain, std::size_t i)
{
    QString text = chain[i].message;
    for (std::size_t inner = i + 1; inner < chain.size(); ++inner)
        text += QStringLiteral("\r\n") + chain[inner].message;
    return text;
}

QString withoutControlCharacters(QString text)
{
    for (QChar &c : text)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    return text;
}

// Keeps the worker registered with the garbage collector for one check, and
// marks the check as left however the check ends.
class CheckRegistration
{
public:
    explicit CheckRegistration(std::function<void()> leave)
        : m_collector(GarbageCollector::installed()), m_id(ThreadRegistry::currentId()), m_leave(std::move(leave))
    {
        if (m_collector)
            m_collector->lock(m_id);
    }
    ~CheckRegistration()
    {
        if (m_collector)
            m_collector->unlock(m_id);
        m_leave();
    }
    CheckRegistration(const CheckRegistration &) = delete;
    CheckRegistration &operator=(const CheckRegistration &) = delete;

private:
    GarbageCollector *const m_collector;
    const ThreadRegistry::ThreadId m_id;
    std::function<void()> m_leave;
};

} // namespace

BaseServer::BaseServer(qint32 uniqueId, ServerEventHandler serverHandler, MailEventHandler mailHandler)
    : SpamCheckServer(uniqueId), m_worker(this)
{
    {
        std::lock_guard guard(limiterMutex);
        if (liveAccounts++ == 0)
            sharedLimiter = new ConnectingServerCounter(connectionLimit);
    }
    setCallbacks(std::move(serverHandler), std::move(mailHandler));
}

BaseServer::~BaseServer()
{
    stopWorker();
    std::lock_guard guard(limiterMutex);
    if (--liveAccounts == 0) {
        delete sharedLimiter;
        sharedLimiter = nullptr;
    }
}

ConnectingServerCounter *BaseServer::connectionLimiter()
{
    std::lock_guard guard(limiterMutex);
    return sharedLimiter;
}

void BaseServer::stopWorker()
{
    {
        CycleLock guard(*this);
        m_stopping = true;
        m_abortRequested = m_started;
        m_worker.setAbort(true);
        abortConnection();
    }
    m_worker.stop();
}

// --- starting and aborting (main thread, helper threads) ---

void BaseServer::startQuery(CheckOptions options)
{
    setBlockLists(options.blockLists);
    {
        CycleLock guard(*this);
        if (m_stopping)
            return;
        ++m_started;
        m_requestedOptions = std::move(options);
        setErrorState(0);
        setCountdown(-1);
        setNewCount(0);
        setQueryRunning(true);
        setNotified(false);
        resetWatchdog();
        setStatusText(_("Connecting to server..."));
    } // shown before the worker, woken below, shows its own
    CycleLock guard(*this);
    if (!m_stopping)
        m_worker.trigger(getDescription());
}

void BaseServer::abortQuery(bool force)
{
    if (SpamScanner *scanner = getSpamScanner())
        scanner->cancelAll();
    Generation check = 0;
    bool asked = false; // asked to stop at its next step, no more
    {
        CycleLock guard(*this);
        check = m_started;
        if (check <= m_finished)
            return; // no check is running
        asked = m_abortRequested < check && !force;
        m_abortRequested = check;
        if (asked) {
            setStatusText(_("Disconnecting..."));
        } else {
            // Forced, or asked a second time.
            setStatusText(_("Aborting Connection..."));
            setErrorState(-1);
        }
    } // shown before the worker, told below, shows its last status
    CycleLock guard(*this);
    std::unique_lock<std::mutex> &lock = guard.lock();
    if (asked) {
        if (m_running == check)
            m_worker.setAbort(true);
        return;
    }
    if (m_running != 0)
        m_worker.setAbort(true);
    abortConnection();
    const auto patience = QueryThread::waitRounds * QueryThread::roundLength();
    // Done when the worker has ended the check and left it (its last status shown).
    m_cycleChanged.wait_for(lock, patience, [&] { return m_finished >= check && m_running != check; });
    if (m_finished < check) {
        // The worker is stuck outside the connection; it may still use the
        // mails, and it stays registered with the garbage collector until it
        // leaves the check. Its late steps leave the account alone.
        m_takenOver = check;
        finishCheckLocked(check);
    }
    if (check == m_started) {
        setStatusText(_("Connection Forcefully Aborted"));
        setQueryRunning(false);
    }
}

void BaseServer::finishQuery()
{
    CycleLock guard(*this);
    finishCheckLocked(m_running);
}

void BaseServer::finishCheckLocked(Generation check)
{
    if (check == 0 || check <= m_finished)
        return;
    m_finished = check;
    const bool current = check == m_started;
    // Mails are gone from the server only when the server's whole list was read.
    const int removed = m_completeUidList == check ? getMailList().removeUnnumbered() : 0;
    if (current && getNewCount() - removed >= 0)
        setNewCount(getNewCount() - removed);
    // With its messages delivered, the scanner raises QueryFinished when it takes
    // the session end posted below, or when the check's last look-up has ended.
    SpamScanner *scanner = getSpamScanner();
    if (!scanner || !SpamScanner::hasWindow())
        fireQueryFinished();
    if (current) {
        if (getErrorState() == 0) {
            showMailCountLocked();
            const qint32 interval = getInterval();
            setCountdown(interval == 0 ? 10 : interval * 60);
        } else {
            setResumeCountdown();
        }
        setQueryRunning(false);
    }
    if (scanner)
        scanner->postSessionEnd();
    m_cycleChanged.notify_all();
}

void BaseServer::setResumeCountdown()
{
    const qint32 resume = getResumeInterval();
    if (resume == -1) {
        setMode(QueryMode::Manual);
        setCountdown(0);
    } else {
        setCountdown(resume * 60);
    }
}

void BaseServer::onConnected()
{
    setCheckStatus(_("Connected"));
    {
        // A check finished by a forced abort has posted its session end already.
        CycleLock guard(*this);
        SpamScanner *scanner = getSpamScanner();
        if (scanner && m_running > m_finished)
            scanner->postSessionBegin();
    }
    resetWatchdog();
}

void BaseServer::postSpamCheck(Mail *mail)
{
    if (!spamCheckSetting())
        return;
    CycleLock guard(*this);
    SpamScanner *scanner = getSpamScanner();
    if (scanner && m_running > m_finished)
        scanner->postCheckMail(mail);
}

// --- the worker ---

void BaseServer::run()
{
    for (;;) {
        const bool woken = m_worker.wait();
        if (m_worker.isTerminated() || !woken)
            return;
        {
            CycleLock guard(*this);
            if (m_started <= m_finished)
                continue; // finished (or merged into a finished one) before it began
            m_running = m_started;
            m_checkOptions = std::exchange(m_requestedOptions, CheckOptions{});
            m_worker.setAbort(m_abortRequested >= m_running);
            if (!m_worker.isAborted())
                resetConnectionAbort();
        }
        runCheck();
        if (m_worker.isTerminated())
            return;
    }
}

void BaseServer::runCheck()
{
    CheckRegistration registration([this] {
        CycleLock guard(*this);
        m_running = 0;
        m_cycleChanged.notify_all();
    });
    m_errorRecorded = false;
    getQueryLog().clear();
    {
        CycleLock guard(*this);
        if (workerCheckIsCurrentLocked()) {
            setErrorState(0);
            m_cacheFailure.clear();
        }
    }
    // The cache writes of this check that fail are told once, at its end.
    CacheWriteReport cacheWrites;

    if (!isCheckAborted()) {
        try {
            checkSteps();
        } catch (const ServerException &) {
            handleError(std::current_exception());
            getQueryLog().add(QStringLiteral("$ finished connecting on server exception"));
            connectionLimiter()->release();
        } catch (...) {
            handleError(std::current_exception());
            getQueryLog().add(QStringLiteral("$ finished connecting on exception"));
            connectionLimiter()->release();
        }
    }

    // Before the connection closes: closing may finish the check.
    reportCacheFailures(cacheWrites);
    try {
        if (isConnected()) {
            {
                CycleLock guard(*this);
                if (workerCheckIsCurrentLocked() && getErrorState() == 0)
                    setStatusText(_("Disconnecting"));
            }
            disconnect();
        }
    } catch (...) {
        handleError(std::current_exception());
    }

    finishQuery();

    CycleLock guard(*this);
    const bool current = workerCheckIsCurrentLocked();
    if (m_worker.isAborted()) {
        m_worker.setAbort(false);
        if (current)
            setStatusText(_("Connection Aborted"));
    } else if (current && getErrorState() == 0) {
        setLastQuery(DateTime::now());
    }
}

void BaseServer::checkSteps()
{
    ConnectingServerCounter *limiter = connectionLimiter();
    RingList &log = getQueryLog();
    log.add(QStringLiteral("$ wait for connection slot"));
    limiter->acquire(connectionSlotSeconds);
    log.add(QStringLiteral("$ start connecting"));
    const bool connected = connect();
    log.add(QStringLiteral("$ finished connecting"));
    limiter->release();

    if (!connected)
        throw ServerException(_("Cannot connect!"));
    if (isCheckAborted())
        return;
    if (!isLoggedIn()) {
        forgetSessionPassword();
        throw ServerException(_("Cannot login! Wrong credentials?"));
    }
    if (isCheckAborted())
        return;

    setCheckStatus(_("Fetching status"));
    {
        CycleLock guard(*this);
        if (workerCheckIsCurrentLocked())
            setNewCount(0);
    }
    setMailboxSize(0);
    if (!openInbox())
        throw ServerException(_("Cannot open inbox!"));
    if (isCheckAborted())
        return;

    // A count that cannot be had is no empty mailbox: the mails stay.
    const int count = getServerMailCount();
    if (count < 0)
        throw ServerException(_("Cannot retrieve mail count!"));
    setCheckStatus(mailCountText());
    if (isCheckAborted())
        return;

    storeMailboxSize(count);
    if (isCheckAborted())
        return;

    if (count == 0) {
        MailList &mails = getMailList();
        if (mails.count() > 0)
            mails.clear();
        if (getDeleteQueue().notEmpty())
            getDeleteQueue().clear();
        return;
    }
    fetchNewMails();
    if (isCheckAborted())
        return;
    deleteMarkedMails();
    if (isCheckAborted())
        return;
    retrieveFullMails();
    if (isCheckAborted())
        return;
    syncReadStatus();
}

void BaseServer::storeMailboxSize(int count)
{
    // A failing connection raises and ends the check with its own text.
    const qint64 size = count >= 1 ? getServerMailboxSize() : 0;
    if (size < 0)
        throw ServerException(_("Cannot retrieve mail box size!"));
    setMailboxSize(size);
}

bool BaseServer::workerCheckIsCurrentLocked() const
{
    return m_running != 0 && m_running == m_started && m_takenOver < m_running;
}

bool BaseServer::isInCheck() const
{
    CycleLock guard(*this);
    return m_running != 0;
}

void BaseServer::setCheckStatus(const QString &text)
{
    CycleLock guard(*this);
    if (workerCheckIsCurrentLocked())
        setStatusText(text);
}

void BaseServer::handleError(std::exception_ptr failure)
{
    {
        CycleLock guard(*this);
        if (m_errorRecorded || !workerCheckIsCurrentLocked() || getErrorState() != 0)
            return;
        m_errorRecorded = true;
        setResumeCountdown();
        setErrorState(-1);
    }
    std::vector<Failure> chain;
    collectFailures(failure, chain);
    RingList &log = getQueryLog();
    log.add(QStringLiteral("! %1 [%2]").arg(failureText(chain, 0), chain[0].className));
    // Our exceptions carry no stack trace of their own: the current one stands in.
    log.add(QStringLiteral("! Crash Stack Trace:"));
    log.addTrace(ExceptionText::currentFrames());
    for (std::size_t inner = 1; inner < chain.size(); ++inner)
        log.add(QStringLiteral("! %1 [%2]").arg(failureText(chain, inner), chain[inner].className));

    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &exception) {
        text = getErrorText(exception);
    } catch (...) {
        text = getErrorText(std::runtime_error("Unknown failure"));
    }
    setCheckStatus(withoutControlCharacters(text));
}

void BaseServer::reportCacheFailures(const CacheWriteReport &report)
{
    const int mails = report.failedMails();
    if (mails == 0)
        return;
    // Only these are saved again: another mail that is not stored (one whose
    // whole fetch failed) must not replace its file.
    for (const Mail *mail : report.mails())
        if (!mail->isStored())
            m_unsaved.insert(mail->getUid());
    const QString text =
        _n("%s mail could not be saved in the mail cache", "%s mails could not be saved in the mail cache", mails)
            .replace(QStringLiteral("%s"), QString::number(mails));
    CycleLock guard(*this);
    if (!workerCheckIsCurrentLocked())
        return;
    // Shown with the mail count when the check ends (showMailCount).
    m_cacheFailure = text;
    getQueryLog().add(QStringLiteral("! ") + text + QStringLiteral(": ") + report.firstReason());
}

// --- texts ---

void BaseServer::showMailCount()
{
    CycleLock guard(*this);
    showMailCountLocked();
}

void BaseServer::showMailCountLocked()
{
    QString text = mailCountText();
    if (!m_cacheFailure.isEmpty())
        text += QStringLiteral(" \u2013 ") + m_cacheFailure;
    setStatusText(text);
}

QString BaseServer::mailCountText() const
{
    const int count = getMailList().count();
    return _n("%s mail", "%s mails", count).replace(QStringLiteral("%s"), QString::number(count));
}

QString BaseServer::getModeText() const
{
    switch (getMode()) {
    case QueryMode::Manual: return _("manual");
    case QueryMode::Deactivated: return _("deactivated");
    case QueryMode::Automatic: {
        const qint32 countdown = getCountdown();
        if (isSpamCheckRunning() || countdown < 0)
            return _("active");
        if (countdown <= 60)
            return QString::number(countdown);
        return QStringLiteral("%1:%2").arg(countdown / 60).arg(countdown % 60, 2, 10, QLatin1Char('0'));
    }
    }
    return QString();
}

BaseServer *BaseServer::fromMail(const Mail *mail)
{
    return mail ? dynamic_cast<BaseServer *>(mail->getServer()) : nullptr;
}

bool BaseServer::spamCheckSetting() const { return m_checkOptions.spamCheck; }
