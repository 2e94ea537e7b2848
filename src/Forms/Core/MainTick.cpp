// The once-a-second tick: countdowns, early starts, the watchdog, the status
// text, the tray picture and tool tip, the update test and the settings save.
#include "Forms/Core/MainController.h"

#include "Accounts/GarbageCollector.h"
#include "Accounts/BaseServer.h"
#include "Accounts/Servers.h"
#include "Forms/Core/TrayIcon.h"
#include "Forms/Sections.h"
#include "Forms/Links/MainWindowLinks.h"
#include "Platform/Threadhelper.h"
#include "Forms/Desktop/FullScreenProbe.h"
#include "Platform/ThreadRegistry.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/TextFormat.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "Settings/UiHooks.h"

#include <cmath>
#include <condition_variable>
#include <mutex>

using Gettext::_;
using Gettext::_n;

namespace {

constexpr int imageError = 27;

// The values must stay consecutive powers of two: they are joined by OR into one flags value, and
// showTickStatus walks through them by doubling from ErrorFlag up to BusyFlag.
enum TrayStatusFlag : int { ErrorFlag = 1, MailFlag = 2, BusyFlag = 4 };
enum TrayIconState : int { Normal = 0, Querying = 1, Failed = 2 };

// Tells whether queued work should start a check now. A waiting retrieve queue is always enough, a
// waiting delete queue only with the setting for it. An account in error gets no early start, so
// its queues can't trigger a new attempt on every tick.
bool startsEarly(BaseServer &account, const SettingsCommon *common)
{
    if (account.getErrorState() != 0)
        return false;
    if (common && common->getAutoQueryOnMessageDelete() && account.getDeleteQueue().notEmpty())
        return true;
    return account.getRetrieveQueue().notEmpty();
}

QString mailText(int total)
{
    return TextFormat::format(_n("%s mail available", "%s mails available", total), {QString::number(total)});
}

// Without settings nothing counts as loading.
bool loadingCachedMails()
{
    const GlobalSettings *settings = GlobalSettings::instance;
    return settings && settings->isLoadingCachedMails();
}

} // namespace

// The count of running aborts, guarded by the mutex. Each thread holds its own shared pointer, so
// the mutex and the condition stay valid until the last thread has let go of them.
struct MainController::AbortThreads
{
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

// Runs the abort on a thread of its own, so the tick goes on without waiting for it.
void MainController::startAbortThread(BaseServer *account)
{
    // The account stays alive until the abort has run, even if it is deleted
    // meanwhile; at shut-down the accounts wait for the abort (see stop()).
    GarbageCollector *collector = GlobalSettings::instance ? GlobalSettings::instance->getGarbageCollector() : nullptr;
    // The collector is locked here under this thread's id and unlocked by the worker with the same
    // id. The id is therefore captured: asking for it inside the closure would give the worker's.
    const ThreadRegistry::ThreadId user = ThreadRegistry::currentId();
    if (collector)
        collector->lock(user);
    if (!abortThreads)
        abortThreads = std::make_shared<AbortThreads>();
    {
        // Counted before the thread is created. If the thread counted itself, a wait right after
        // this call could see 0 and return while the abort is still to come.
        const std::lock_guard<std::mutex> lock(abortThreads->mutex);
        ++abortThreads->running;
    }
    ThreadHelper::AnonymousThread::create(
        [account, collector, user, threads = abortThreads] {
            account->abortQuery(true);
            if (collector)
                collector->unlock(user);
            // The count drops only after the abort and the collector's unlock, so whoever sees 0
            // knows that no abort uses an account or the collector any more.
            const std::lock_guard<std::mutex> lock(threads->mutex);
            --threads->running;
            threads->ended.notify_all();
        },
        QStringLiteral("AbortServerConnectionThread"))
        ->start();
}

void MainController::waitForAbortThreads()
{
    // The counter is created by the first abort; without it there is nothing to wait for.
    if (!abortThreads)
        return;
    // An abort ends within the account's own patience; it never waits for us.
    std::unique_lock<std::mutex> lock(abortThreads->mutex);
    abortThreads->ended.wait(lock, [this] { return abortThreads->running == 0; });
}

// One pass over the accounts sums up the mails and starts the checks that are due. The sums then
// drive the window actions, the status display and the LED timer, and the update test and the
// settings save come last. With no settings or no account list the pass is empty, but the rest
// still runs.
void MainController::timer()
{
    SettingsCommon *common = Sections::common();
    Servers *accounts = GlobalSettings::instance ? GlobalSettings::instance->getServers() : nullptr;
    const int count = accounts ? accounts->count() : 0;
    int totalMails = 0;
    int totalNew = 0;
    bool anyMails = false;
    bool anyBusy = false;
    bool error = false;
    QString busyName;
    QString errorName;
    QString errorText;

    for (int i = 0; i < count; ++i) {
        auto *account = dynamic_cast<BaseServer *>(accounts->get(i));
        if (!account)
            continue;
        // An account in error adds nothing to the totals, even if it holds mails. With several in
        // error, the last one in list order is the one named.
        if (account->getErrorState() != 0) {
            error = true;
            errorName = account->getDescription();
            errorText = account->getStatusText();
        } else if (const int mails = account->getMailCount(); mails != 0) {
            totalMails += mails;
            totalNew += account->getNewCount();
            anyMails = true;
        }
        // A busy account has only its watchdog counted. Its countdown rests and it can't be
        // started a second time.
        if (account->isBusy()) {
            if (account->decrementWatchdog())
                startAbortThread(account);
            busyName = account->getDescription();
            anyBusy = true;
            continue;
        }
        const QueryMode mode = account->getMode();
        // An automatic account starts when its countdown drops below zero, or earlier for queued
        // work. One that is already negative is neither counted down nor started here.
        if (mode == QueryMode::Automatic && account->getCountdown() >= 0) {
            account->decrementCountdown();
            links->mainWindow.refreshServerCountdown(account);
            if (account->getCountdown() < 0 || startsEarly(*account, common))
                query(account);
        } else if (mode == QueryMode::Manual && startsEarly(*account, common)) {
            query(account);
        }
    }
    // Must be set before updateScrollLockTimer below, which decides by it whether the LED blinks.
    mailCount = totalMails;
    links->mainWindow.updateMainWindowActions();
    // The rows of accounts whose mails were still on their way tell their count now.
    const bool loading = loadingCachedMails();
    if (loadingSeen && !loading)
        links->mainWindow.refreshServerRow(nullptr);
    // Remembering the state limits the full row refresh above to the one tick on which the loading
    // ends.
    loadingSeen = loading;

    int flags = 0;
    if (error)
        flags |= ErrorFlag;
    // Mails marked as read lose the flag but stay in the totals. With no other flag set, the
    // status still tells their number, beside a picture that isn't animated.
    if (anyMails && !(common && common->getMailsRead()))
        flags |= MailFlag;
    if (anyBusy && common && common->getTrayIconShowQuerySymbol())
        flags |= BusyFlag;
    showTickStatus(flags, anyMails, totalMails, totalNew, busyName, errorName, errorText);
    updateScrollLockTimer();

    // On the first tick only, the main window opens by itself if there is no account yet.
    if (!firstTickDone) {
        firstTickDone = true;
        updateTrayMenuDefault();
        if (count == 0)
            links->mainWindow.showMainWindow();
    }
    checkUpdateDue();
    saveSettingsIfDirty();
}

// Shows one state per tick: when several flags are set, text and picture take turns from tick to
// tick.
void MainController::showTickStatus(int flags, bool anyMails, int totalMails, int totalNew, const QString &busyName,
                                    const QString &errorName, const QString &errorText)
{
    QString status;
    int picture = Normal;
    bool animate = false;
    const bool loading = loadingCachedMails();
    if (flags == 0) {
        if (loading)
            status = anyMails ? mailText(totalMails) + QLatin1Char(' ') + _("(loading cached mails...)")
                              : _("Loading cached mails...");
        else
            status = anyMails ? mailText(totalMails) : _("no mail");
    } else {
        // Moves on to the next flag that is set. With error and busy (flags 5) and trayPhase 1, it
        // passes 2 and stops at 4; the next tick doubles to 8, wraps to 1 and shows the error. The
        // loop ends only because flags isn't 0 here.
        do {
            trayPhase *= 2;
            if (trayPhase > BusyFlag)
                trayPhase = ErrorFlag;
        } while ((trayPhase & flags) == 0);
        switch (trayPhase) {
        case BusyFlag:
            status = TextFormat::format(_("Querying '%s'"), {busyName});
            picture = Querying;
            break;
        case MailFlag:
            status = mailText(totalMails);
            if (totalNew > 0)
                status += QLatin1Char(' ')
                          + TextFormat::format(_n("(%s new)", "(%s new)", totalNew), {QString::number(totalNew)});
            if (loading)
                status += QLatin1Char(' ') + _("(loading cached mails...)");
            animate = true;
            break;
        default:
            status = QLatin1Char('"') + errorName + QStringLiteral("\": ") + errorText;
            picture = Failed;
            break;
        }
    }
    // The window gets the text even when there is no tray icon.
    links->mainWindow.setMainWindowStatusText(status);
    if (!trayIcon)
        return;
    SettingsCommon *common = Sections::common();
    const bool highRes = common && common->getTrayIconHighRes();
    if (animate)
        trayIcon->startAnimation(highRes, AnimationIntervalMs, false);
    else
        trayIcon->setStaticIcon(highRes, picture, false);
    trayIcon->setToolTip(QStringLiteral("Velmorant: ") + status);
}

void MainController::checkUpdateDue()
{
    // The old value is compared, so 600 calls return here and the 601st goes on, about every ten
    // minutes at one tick a second.
    if (updateTickCount++ < UpdateTestTicks)
        return;
    updateTickCount = 0;
    SettingsCommon *common = Sections::common();
    if (!common)
        return;
    // The counter is already back at 0, so a test dropped for a full-screen program is made up
    // only after another full round.
    if (common->getSuppressNotifications() && isFullScreenInFront())
        return;
    const int days = common->getUpdateAutoCheck();
    if (days <= 0)
        return;
    // Only whole days count. With an interval of 1 and the last check at 100.5, a clock of 101.25
    // gives 0.75, rounded down to 0, and no check; at 101.5 it is due.
    if (std::floor(facilities.clock() - common->getLastUpdateCheck()) >= days)
        links->mainWindow.startUpdateCheck(false);
}

void MainController::saveSettingsIfDirty()
{
    GlobalSettings *settings = GlobalSettings::instance;
    // The box's own event loop still delivers ticks: one box at a time.
    if (!settings || !settings->isModified() || saveErrorShown)
        return;
    if (settings->save())
        return;
    QString text = _("Velmorant can't write it's own settings!");
    if (!settings->getLastError().isEmpty())
        text += QStringLiteral("\n\n") + settings->getLastError();
    // Must be set before the box opens, as the ticks it lets through come back into this method.
    // Once it is closed, a later tick tries again if the settings still count as modified.
    saveErrorShown = true;
    Sections::ui().showMessage(text, MessageCodes::Ok | MessageCodes::IconError, imageError);
    saveErrorShown = false;
}

// Without a probe nothing counts as full screen, so notifications are not held back.
bool MainController::isFullScreenInFront() const
{
    return facilities.fullScreen && facilities.fullScreen->isFullScreenInFront();
}
