/*
 * Checks the relay addresses of mails against DNS block lists. enqueue() turns a mail into pending
 * checks, one for each chosen pair of relay and zone, and startLookups() moves them into free
 * slots. An answer or a timeout frees its slot and calls startLookups() again, until nothing is
 * left and the owner is told that the query finished. Queue, slots and counters are worked on the
 * main thread, which the post methods reach by message. Scanners are found by serial, or through a
 * snapshot rechecked with exists(), because one may be destroyed in between.
 */
#include "Accounts/SpamScanner.h"

#include "Mail/Mail.h"
#include "Platform/MainThreadCall.h"
#include "Accounts/MailList.h"
#include "Accounts/BasePropertyServer.h"
#include "Accounts/EngineState.h"
#include "Accounts/Servers.h"
#include "Platform/AsyncResolver.h"
#include "Platform/MessagePoster.h"
#include "Platform/Texts/Gettext.h"

#include <QStringList>
#include <QTimer>

#include <arpa/inet.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Atomic because threads other than the main one read them, for instance when a worker posts. The
// window and the collection are not owned here.
std::atomic<MessagePoster *> window{nullptr};
std::atomic<Servers *> accountCollection{nullptr};
std::atomic<qint64> lookupTimeoutMs{SpamScanner::defaultLookupTimeout.count()};

// The resolver posts its answers to whatever window is set when they arrive.
class WindowPoster : public MessagePoster
{
public:
    bool postMessage(unsigned message, quintptr wParam, qintptr lParam) override
    {
        // Loaded once, so that the null test and the call use the same pointer even when
        // setWindow() runs in between.
        MessagePoster *target = window.load();
        return target != nullptr && target->postMessage(message, wParam, lParam);
    }
};

QString dotted(quint32 networkOrder)
{
    const quint32 a = ntohl(networkOrder);
    return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
}

// The block list asks for the address's four numbers in reverse order.
QString queryName(quint32 networkOrder, const QString &zone)
{
    const quint32 a = ntohl(networkOrder);
    return QStringLiteral("%1.%2.%3.%4.").arg(a & 0xFF).arg((a >> 8) & 0xFF).arg((a >> 16) & 0xFF).arg(a >> 24) + zone;
}

} // namespace

// What all scanners share. The list of scanners is guarded because accounts are
// created at start-up off the main thread; the rest belongs to the main thread.
struct SpamScanner::Shared
{
    std::mutex mutex;
    std::vector<SpamScanner *> scanners; // newest first
    quint64 lastSerial = 0;

    // Main thread only. Created with the first look-up, dropped with the last
    // scanner; never destroyed at exit (Qt objects must not outlive the application).
    AsyncResolver *resolver = nullptr;
    QTimer *sweepTimer = nullptr;
    WindowPoster poster;
    QString dnsServers;
    // The percentage last shown by any scanner, -1 before the first; an unchanged figure is not
    // written again.
    int lastPercent = -1;

    // Callers loop over the copy without holding the mutex: exists() and the constructor and
    // destructor take it too, and std::mutex must not be locked twice by one thread.
    std::vector<SpamScanner *> snapshot()
    {
        std::lock_guard guard(mutex);
        return scanners;
    }

    AsyncResolver &ensureResolver()
    {
        // Servers set before the first look-up are applied here; later changes reach the existing
        // resolver through setDnsServers().
        if (resolver == nullptr) {
            resolver = new AsyncResolver(poster);
            if (!dnsServers.isEmpty())
                resolver->setServers(dnsServers);
        }
        return *resolver;
    }

    // The log and status texts in the user's language, as every other text of the check.
    QString text(const char *english) const { return Gettext::_(english); }

    // The translated pattern with each "%s" replaced by the next argument.
    QString format(const char *pattern, std::initializer_list<QString> arguments) const
    {
        QString result = text(pattern);
        qsizetype from = 0;
        for (const QString &argument : arguments) {
            const qsizetype at = result.indexOf(QLatin1String("%s"), from);
            // Arguments beyond the last "%s" are left out.
            if (at < 0)
                break;
            result.replace(at, 2, argument);
            // The search goes on behind the inserted text, so a "%s" inside an argument is not
            // taken for the next placeholder.
            from = at + argument.size();
        }
        return result;
    }
};

SpamScanner::Shared &SpamScanner::shared()
{
    // A local static is initialised once even when two threads arrive here together, so the first
    // account may be created on any thread.
    static auto *instance = new Shared; // outlives every scanner, also at exit
    return *instance;
}

SpamScanner::SpamScanner(BasePropertyServer *owner)
    : m_owner(owner), m_serial([] {
          // Serials start at 1 and are not reused, so a message that outlives its scanner cannot
          // reach a newer one that happens to get the same address.
          Shared &s = shared();
          std::lock_guard guard(s.mutex);
          return ++s.lastSerial;
      }())
{
    Shared &s = shared();
    std::lock_guard guard(s.mutex);
    s.scanners.insert(s.scanners.begin(), this);
}

SpamScanner::~SpamScanner()
{
    Shared &s = shared();
    // Slots, resolver and timer belong to the main thread. On another thread the destructor
    // therefore only takes the scanner off the list.
    const bool onMain = MainThreadCall::isMainThread();
    if (onMain)
        cancelAllNow();
    bool last = false;
    {
        std::lock_guard guard(s.mutex);
        s.scanners.erase(std::remove(s.scanners.begin(), s.scanners.end(), this), s.scanners.end());
        last = s.scanners.empty();
    }
    if (!onMain)
        return; // answers still on their way find no slot and are dropped
    // Comes after the removal, so that this scanner no longer counts when the oldest look-up is
    // sought.
    armSweep();
    if (last) {
        delete s.resolver; // ends the look-ups in flight without answers
        s.resolver = nullptr;
        delete s.sweepTimer;
        s.sweepTimer = nullptr;
    }
}

void SpamScanner::setWindow(MessagePoster *target) { window.store(target); }

bool SpamScanner::hasWindow() { return window.load() != nullptr; }

void SpamScanner::setServers(Servers *servers) { accountCollection.store(servers); }

Servers *SpamScanner::getServers() { return accountCollection.load(); }

void SpamScanner::setLookupTimeout(std::chrono::milliseconds timeout) { lookupTimeoutMs.store(timeout.count()); }

void SpamScanner::setDnsServers(const QString &hostPorts)
{
    Shared &s = shared();
    s.dnsServers = hostPorts;
    if (s.resolver != nullptr)
        s.resolver->setServers(hostPorts);
}

// Compares pointers without following them, so it can be asked about a destroyed scanner. A new
// scanner at the same address would pass; find() tells the two apart by serial.
bool SpamScanner::exists(const SpamScanner *scanner)
{
    if (scanner == nullptr)
        return false;
    Shared &s = shared();
    std::lock_guard guard(s.mutex);
    return std::find(s.scanners.begin(), s.scanners.end(), scanner) != s.scanners.end();
}

SpamScanner *SpamScanner::find(quint64 serial)
{
    Shared &s = shared();
    std::lock_guard guard(s.mutex);
    const auto found = std::find_if(s.scanners.begin(), s.scanners.end(),
                                    [serial](const SpamScanner *scanner) { return scanner->m_serial == serial; });
    return found != s.scanners.end() ? *found : nullptr;
}

// Without a window the message is dropped, and callers do not learn whether posting worked.
void SpamScanner::post(unsigned message, quintptr wParam, qintptr lParam) const
{
    if (MessagePoster *target = window.load())
        target->postMessage(message, wParam, lParam);
}

void SpamScanner::postSessionBegin() { post(WindowMessage::SpamSession, 1, qintptr(m_serial)); }

void SpamScanner::postSessionEnd() { post(WindowMessage::SpamSession, 0, qintptr(m_serial)); }

void SpamScanner::postCheckMail(Mail *mail) { post(WindowMessage::SpamCheckMail, quintptr(m_serial), qintptr(mail)); }

// Both parts are atomic, so no lock is needed. Waiting checks are not looked at: startLookups()
// leaves some waiting only when no slot is free or the program is terminating.
bool SpamScanner::isBusy() const { return m_sessionOpen.load() || m_busySlots.load() > 0; }

// Asked before the owner's status, events, watchdog or mail list are used, so an account taken out
// of the collection is no longer touched by its scanner's results.
bool SpamScanner::ownerInCollection() const
{
    const Servers *servers = accountCollection.load();
    return servers != nullptr && servers->indexOf(m_owner) != -1;
}

std::optional<SpamScanner::ExpectedAnswer> SpamScanner::parseResult(const QString &text)
{
    const auto toAddress = [](const QString &part) -> std::optional<quint32> {
        const in_addr_t address = inet_addr(part.toLatin1().constData());
        if (address == INADDR_NONE || part.contains(QChar(0)))
            return std::nullopt;
        return ntohl(address);
    };
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        const auto address = toAddress(text);
        if (!address)
            return std::nullopt;
        return ExpectedAnswer{*address, 0xFFFFFFFFu};
    }
    const auto address = toAddress(text.left(slash));
    bool ok = false;
    const int prefix = text.mid(slash + 1).toInt(&ok);
    if (!address || !ok || prefix < 0 || prefix > 32)
        return std::nullopt;
    // Shifting a 32-bit value by 32 is undefined, so prefix 0 gets its mask of 0 separately.
    // Prefix 24 shifts by 8 and gives 0xFFFFFF00.
    return ExpectedAnswer{*address, prefix == 0 ? 0u : 0xFFFFFFFFu << (32 - prefix)};
}

// Checks keep only a zone index, while enqueue() replaces the lists under those still waiting or
// in flight. An index may then lie past the end, so it is tested before label() or zones.at() uses
// it.
bool SpamScanner::namesEntry(int zoneIndex) const { return zoneIndex >= 0 && zoneIndex < m_lists.zones.size(); }

QString SpamScanner::label(quint32 address, int zoneIndex) const
{
    return dotted(address) + QLatin1Char(' ') + m_lists.zones.at(zoneIndex);
}

void SpamScanner::enqueue(Mail *mail, BlockLists lists)
{
    m_lists = std::move(lists);
    QStringList relays;
    mail->getRelayAddresses(relays);
    const qsizetype zones = m_lists.zones.size();
    const qsizetype last = relays.size() - 1;
    int count = 0;
    for (qsizetype i = 0; i < relays.size(); ++i) {
        const quint32 address = inet_addr(relays.at(i).toLatin1().constData());
        for (qsizetype z = 0; z < zones; ++z) {
            // The settings window stores 0, 1 or 2; anything unreadable counts as 0.
            const int option = m_lists.options.value(z).toInt();
            // Option 1 takes the first relay only, option 2 leaves out the last unless it is the
            // only one, and other values take them all. With three relays and zones set to 1, 2
            // and 0, that makes 1 + 2 + 3 = 6 checks.
            const bool queue = option == 1 ? i == 0 : option == 2 ? i != last || last == 0 : true;
            if (!queue)
                continue;
            // startLookups() also takes from the front, so the check queued last is looked up
            // first.
            m_pendingChecks.push_front(PendingCheck{address, int(z), mail});
            ++m_totalChecks;
            ++count;
        }
    }
    mail->getSpamCheckLog().add(shared().format("Starting %s spam checks", {QString::number(count)}));
    startLookups();
    armSweep();
}

// Fills free slots from the queue and, when nothing is left to do, reports the end. It must be
// called after slots are freed, since nothing else takes waiting checks out to run them.
void SpamScanner::startLookups()
{
    if (EngineState::isTerminating())
        return;
    for (;;) {
        if (m_pendingChecks.empty()) {
            // An empty queue is not yet the end: the session must be closed, as more mails may
            // come, and the look-ups in flight must be finished. Their answers or timeouts lead
            // back here.
            if (ownerInCollection() && !m_sessionOpen.load() && m_busySlots.load() == 0) {
                if (!m_savedStatus.isEmpty())
                    m_owner->setStatusText(m_savedStatus);
                m_owner->fireQueryFinished();
            }
            return;
        }
        const auto freeSlot =
            std::find_if(m_slots.begin(), m_slots.end(), [](const LookupSlot &slot) { return slot.request == 0; });
        if (freeSlot == m_slots.end())
            break;
        const PendingCheck check = m_pendingChecks.front();
        m_pendingChecks.pop_front();
        // One positive answer settles a mail, so its remaining checks count as done without a
        // query, as do checks whose zone is no longer in the lists.
        if (!namesEntry(check.zoneIndex) || check.mail->isSpam())
            ++m_doneChecks;
        else
            startLookup(*freeSlot, check); // a look-up that cannot start is dropped
    }
    if (!m_sessionOpen.load()) {
        // Integer division rounds down: 3 of 8 checks done shows 37. Without any checks the figure
        // is 0, which also avoids dividing by zero.
        const int percent = m_totalChecks < 1 ? 0 : m_doneChecks * 100 / m_totalChecks;
        Shared &s = shared();
        if (percent != s.lastPercent) {
            showProgress(QLatin1Char('(') + QString::number(percent) + QStringLiteral("%)"));
            s.lastPercent = percent;
        }
    }
}

bool SpamScanner::startLookup(LookupSlot &slot, const PendingCheck &check)
{
    if (window.load() == nullptr)
        return false; // nobody would receive the answer
    const quintptr request =
        shared().ensureResolver().lookup(queryName(check.address, m_lists.zones.at(check.zoneIndex)));
    if (request == 0)
        return false;
    // The slot is filled only once the resolver has given a request number. Request 0 marks a free
    // slot, so a failed start leaves it free.
    slot.request = request;
    slot.mail = check.mail;
    slot.zoneIndex = check.zoneIndex;
    slot.address = check.address;
    slot.startTime = Clock::now();
    ++m_busySlots;
    return true;
}

// Wipes the slot, so callers must first read what they still need from it. Call it once per
// occupied slot, because it lowers the busy count each time.
void SpamScanner::freeSlot(LookupSlot &slot)
{
    slot = LookupSlot{};
    --m_busySlots;
}

void SpamScanner::onLookupDone(quintptr handle, int error)
{
    Shared &s = shared();
    bool matched = false;
    for (SpamScanner *scanner : s.snapshot()) {
        // The snapshot may name a scanner destroyed during an earlier turn of this loop.
        if (!exists(scanner))
            continue;
        for (LookupSlot &slot : scanner->m_slots) {
            // Free slots hold request 0, so without the first test a handle of 0 would match them.
            if (handle != 0 && slot.request == handle) {
                matched = true;
                scanner->evaluate(slot, error);
            }
        }
    }
    if (!matched && s.resolver != nullptr)
        s.resolver->takeAnswer(handle); // its scanner or mail is gone: drop the answer
    // An answer is also an occasion to expire overdue look-ups of all listed scanners and to set
    // the timer anew.
    expireSlots();
}

void SpamScanner::evaluate(LookupSlot &slot, int error)
{
    Shared &s = shared();
    if (ownerInCollection())
        m_owner->resetWatchdog(); // a check whose look-ups still answer is not hanging
    const QList<quint32> answers = error == 0 ? s.ensureResolver().takeAnswer(slot.request) : QList<quint32>();
    Mail *const mail = slot.mail;
    if (mail != nullptr && namesEntry(slot.zoneIndex)) {
        const QString name = label(slot.address, slot.zoneIndex);
        SpamCheckMail::SpamCheckLog &log = mail->getSpamCheckLog();
        if (error != 0) {
            log.add(s.format("Negative spam check for %s", {name}));
        } else {
            const QString expected = m_lists.results.value(slot.zoneIndex);
            const auto expectedAnswer = parseResult(expected);
            QStringList texts;
            bool positive = false;
            for (const quint32 answer : answers) {
                texts.append(dotted(answer));
                // One matching answer is enough. Answers arrive in network order, as dotted()
                // takes them, but parseResult() yields host order, hence ntohl. An unreadable
                // expected result makes no answer positive.
                positive = positive || (expectedAnswer && expectedAnswer->matches(ntohl(answer)));
            }
            const QString joined = texts.join(QLatin1Char(' '));
            if (positive) {
                log.add(s.format("Positive spam check for %s with result %s", {name, joined}));
                markSpam(mail);
            } else {
                log.add(s.format("Negative spam check for %s with result %s (expected %s)", {name, joined, expected}));
            }
        }
    }
    // Freed before startLookups(), which can then use this slot for the next check; after that
    // call the reference may describe a different look-up.
    freeSlot(slot);
    ++m_doneChecks;
    startLookups(); // also after an answer for a removed entry, so the queue never stalls
}

// A timeout gives no verdict: the mail's spam flag stays as it is and the check counts as done.
void SpamScanner::timeOut(LookupSlot &slot)
{
    Shared &s = shared();
    // The request number is needed here, so the cancel has to precede freeSlot().
    if (s.resolver != nullptr)
        s.resolver->cancel(slot.request);
    if (slot.mail != nullptr && namesEntry(slot.zoneIndex)) {
        // Milliseconds become seconds with a fraction where needed: 1500 is logged as 1.5.
        const QString seconds = QString::number(double(lookupTimeoutMs.load()) / 1000.0);
        slot.mail->getSpamCheckLog().add(s.format("ongoing spam check for %s aborted (Timeout %s s)",
                                                  {label(slot.address, slot.zoneIndex), seconds}));
    }
    freeSlot(slot);
    ++m_doneChecks;
    startLookups();
}

void SpamScanner::expireSlots()
{
    const auto limit = std::chrono::milliseconds(lookupTimeoutMs.load());
    const auto now = Clock::now();
    for (SpamScanner *scanner : shared().snapshot()) {
        if (!exists(scanner))
            continue;
        for (LookupSlot &slot : scanner->m_slots) {
            // timeOut() may refill this very slot at once. The new start time is not before `now`,
            // so with a positive limit the fresh look-up does not expire in the same pass.
            if (slot.request != 0 && now - slot.startTime >= limit)
                scanner->timeOut(slot);
        }
    }
    armSweep();
}

// A look-up that never gets an answer expires by itself: the sweep timer fires
// when the oldest look-up in flight reaches the limit.
void SpamScanner::armSweep()
{
    Shared &s = shared();
    std::optional<Clock::time_point> oldest;
    for (SpamScanner *scanner : s.snapshot()) {
        for (const LookupSlot &slot : scanner->m_slots) {
            if (slot.request != 0 && (!oldest || slot.startTime < *oldest))
                oldest = slot.startTime;
        }
    }
    // Nothing is in flight in any scanner, so the timer stops but is kept for the next look-up.
    if (!oldest) {
        if (s.sweepTimer != nullptr)
            s.sweepTimer->stop();
        return;
    }
    if (s.sweepTimer == nullptr) {
        s.sweepTimer = new QTimer;
        s.sweepTimer->setSingleShot(true);
        QObject::connect(s.sweepTimer, &QTimer::timeout, [] { expireSlots(); });
    }
    const auto due = *oldest + std::chrono::milliseconds(lookupTimeoutMs.load());
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
    // A look-up begun 4 s ago under a 10 s limit gives 6001 ms: the cast drops fractions, and the
    // extra millisecond makes up for that. An overdue one gives 0, and the cap of one day keeps
    // the value within an int. If the timer fires early, expireSlots() expires nothing and arms it
    // again.
    s.sweepTimer->start(int(std::clamp<qint64>(wait.count() + 1, 0, 24 * 3600 * 1000)));
}

void SpamScanner::markSpam(Mail *mail)
{
    // Several zones may list the same mail; only the first hit saves the flags and notifies the
    // list.
    if (mail->isSpam())
        return;
    mail->setSpam(true);
    mail->saveFlags();
    if (ownerInCollection())
        m_owner->getMailList().notifyChanged(mail);
}

void SpamScanner::showProgress(const QString &text)
{
    if (EngineState::isTerminating() || !ownerInCollection())
        return;
    Shared &s = shared();
    const QString spamCheck = s.text("Spam check");
    const QString status = m_owner->getStatusText();
    // A status that already contains the spam check text comes from an earlier call and must not
    // replace the saved one, or the end of the check would restore a progress text.
    if (!status.contains(spamCheck))
        m_savedStatus = status;
    m_owner->setStatusText(spamCheck + QLatin1Char(' ') + text);
}

void SpamScanner::setSession(bool begin)
{
    if (begin) {
        // Opened before startLookups(), which would otherwise find an empty queue and report the
        // query as finished.
        m_sessionOpen.store(true);
        m_totalChecks = 0;
        m_doneChecks = 0;
        startLookups();
        // Forgets the status saved in the session before, so that it is not put back at the end of
        // this one.
        m_savedStatus.clear();
    } else {
        // Saves the current status first. With nothing left to look up, the startLookups() below
        // puts it back and reports the end, which it does only once the session is marked closed.
        showProgress(QString());
        m_sessionOpen.store(false);
        startLookups();
    }
    armSweep();
}

void SpamScanner::cancelAll()
{
    if (MainThreadCall::isMainThread()) {
        cancelAllNow();
        armSweep();
        return;
    }
    // The scanner may be gone by the time the call runs: find it by its serial.
    const quint64 serial = m_serial;
    MainThreadCall::run([serial] {
        if (SpamScanner *scanner = find(serial)) {
            scanner->cancelAllNow();
            armSweep();
        }
    });
}

// Logs and drops whatever is in flight or waiting. Unlike cancelMail() it is not followed by
// startLookups(), so the saved status is not restored and the owner gets no finished event.
void SpamScanner::cancelAllNow()
{
    Shared &s = shared();
    for (LookupSlot &slot : m_slots) {
        if (slot.request == 0)
            continue;
        if (s.resolver != nullptr)
            s.resolver->cancel(slot.request);
        if (slot.mail != nullptr && namesEntry(slot.zoneIndex))
            slot.mail->getSpamCheckLog().add(
                s.format("ongoing spam check for %s aborted", {label(slot.address, slot.zoneIndex)}));
        freeSlot(slot);
    }
    while (!m_pendingChecks.empty()) {
        const PendingCheck check = m_pendingChecks.front();
        m_pendingChecks.pop_front();
        if (check.mail != nullptr && namesEntry(check.zoneIndex))
            check.mail->getSpamCheckLog().add(
                s.format("queued spam check for %s canceled", {label(check.address, check.zoneIndex)}));
    }
    m_sessionOpen.store(false);
}

// Slots and queue hold plain mail pointers that are followed later, so this has to run before a
// mail is freed.
void SpamScanner::cancelMail(Mail *mail)
{
    for (SpamScanner *scanner : shared().snapshot()) {
        // Checks of other mails that waited for the freed slots go on now, and a
        // finished check whose last look-ups were these still reports its end.
        if (exists(scanner) && scanner->cancelMailNow(mail))
            scanner->startLookups();
    }
    armSweep();
}

// Only compares the mail pointer and writes nothing to its log. The result tells whether something
// was dropped: calling startLookups() regardless would make idle scanners report a finished query
// for a mail they never had.
bool SpamScanner::cancelMailNow(Mail *mail)
{
    Shared &s = shared();
    bool cancelled = false;
    for (LookupSlot &slot : m_slots) {
        if (slot.request == 0 || slot.mail != mail)
            continue;
        if (s.resolver != nullptr)
            s.resolver->cancel(slot.request);
        freeSlot(slot);
        cancelled = true;
    }
    const auto before = m_pendingChecks.size();
    m_pendingChecks.erase(std::remove_if(m_pendingChecks.begin(), m_pendingChecks.end(),
                                         [mail](const PendingCheck &check) { return check.mail == mail; }),
                          m_pendingChecks.end());
    return cancelled || m_pendingChecks.size() != before;
}
