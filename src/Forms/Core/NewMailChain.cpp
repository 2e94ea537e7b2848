// The main-thread side of the accounts' events, the new-mail chain, the
// e-mail program start and the Scroll Lock blinking.
#include "Forms/Core/MainController.h"

#include "Accounts/GarbageCollector.h"
#include "Mail/Mail.h"
#include "Accounts/BaseServer.h"
#include "Accounts/SpamScanner.h"
#include "Accounts/Servers.h"
#include "Forms/Sections.h"
#include "Forms/Links/NotifyLinks.h"
#include "Forms/Links/MainWindowLinks.h"
#include "Forms/Links/PreviewLinks.h"
#include "Platform/CommandLine.h"
#include "Forms/Desktop/SoundPlayer.h"
#include "Platform/Texts/Gettext.h"
#include "Services/ShellExecutor.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "Settings/UiHooks.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

using Gettext::_;

namespace {

constexpr int imageNoProgram = 7;
constexpr int imageError = 27;

// Null while there are no settings; the callers then act as if there were no accounts.
Servers *servers()
{
    GlobalSettings *settings = GlobalSettings::instance;
    return settings ? settings->getServers() : nullptr;
}

bool isWebMailAddress(const QString &path)
{
    return path.size() > 4 && path.left(4).compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Events of accounts that are no longer in the list are dropped. A change only refreshes the
// account's row; a finished query goes through the new-mail chain.
void MainController::onServerEvent(BasePropertyServer *entry, ServerEvent event)
{
    Servers *accounts = servers();
    auto *account = dynamic_cast<BaseServer *>(entry);
    if (!account || !accounts || accounts->indexOf(account) < 0)
        return;
    if (event == ServerEvent::ServerChanged) {
        links->mainWindow.refreshServerRow(account);
        return;
    }
    // A finish that arrives during the spam check is ignored, as the number of new spam mails
    // isn't settled yet. This return comes before the guard, so it doesn't touch the balloon.
    if (event != ServerEvent::QueryFinished || account->isSpamCheckRunning())
        return;
    // Whatever this account found, it may have been the last one of the check.
    const auto balloon = qScopeGuard([this, account] { showBalloonWhenCheckDone(account); });
    links->mainWindow.updateMainWindowActions();
    SettingsCommon *common = Sections::common();
    // Taking back the read mark lets the tray show the mail state again and the LED blink.
    if (account->getNewCount() > 0 && common)
        common->setMailsRead(false);
    links->preview.refreshPreviewAfterQuery();
    // With nothing but new spam, the alerts are skipped and the account isn't marked as notified.
    // The guard still runs, since other accounts' news may be waiting for this one to finish.
    if (common && common->getSpamNoNotification() && allNewMailsAreSpam(account))
        return;
    if (!account->isNotified() && account->getErrorState() == 0 && account->getMailCount() != 0
        && account->getNewCount() > 0) {
        // Marked before the alerts, so that another finish of this account, even one arriving
        // while they run, doesn't announce the same mails twice.
        account->setNotified(true);
        links->preview.setPreviewNewMailServer(account);
        notifyNewMail(account);
    }
    account->getMailList().swapOut();
}

// True only if there are new mails and all of them are spam: 3 new with 3 new spam gives true, 3
// new with 2 gives false, and no new mail gives false.
bool MainController::allNewMailsAreSpam(BaseServer *account) const
{
    int newSpam = 0;
    const MailList &mails = account->getMailList();
    for (int i = 0; i < mails.count(); ++i) {
        const Mail *mail = mails.get(static_cast<unsigned>(i));
        if (mail && mail->isSpam() && mail->isNew())
            ++newSpam;
    }
    const int newCount = account->getNewCount();
    return newCount > 0 && newCount <= newSpam;
}

void MainController::onMailEvent(Mail *mail, MailEvent event)
{
    if (!mail)
        return;
    // The mail leaves the preview, the notify window and the spam scanner before it is given up,
    // so none of them is left with a pointer to it. This method takes over the mail; the caller
    // must not use it afterwards.
    if (event == MailEvent::MailRemoved) {
        links->preview.removeMailFromPreview(mail);
        links->notify.removeMailFromNotify(mail);
        SpamScanner::cancelMail(mail);
        mail->deleteFile();
        // Views and workers may still hold the mail until the collector frees it.
        GarbageCollector *collector =
            GlobalSettings::instance ? GlobalSettings::instance->getGarbageCollector() : nullptr;
        if (collector)
            collector->add(mail);
        else
            delete mail;
        return;
    }
    Servers *accounts = servers();
    if (!accounts || event != MailEvent::MailChanged)
        return;
    // Only a mail that some account still holds is refreshed; the search stops at the first
    // account that has it.
    for (int i = 0; i < accounts->count(); ++i) {
        BasePropertyServer *account = accounts->get(i);
        if (account && account->getMailList().contains(mail)) {
            links->preview.refreshMailInPreview(mail);
            return;
        }
    }
}

// Runs the alerts that are switched on. Sound and beep come before the full-screen test and are
// therefore heard in any case; windows, balloon and the e-mail program come after it and are held
// back.
void MainController::notifyNewMail(BaseServer *account)
{
    SettingsCommon *common = Sections::common();
    if (!account || !common)
        return;
    if (common->getPlaySound() && facilities.sound) {
        // The account's own sound goes before the common one; if both are empty, nothing is
        // played.
        QString sound = account->getSoundName();
        if (sound.isEmpty())
            sound = common->getSoundName();
        if (!sound.isEmpty())
            facilities.sound->playFile(sound);
    }
    if (common->getPlaySpeaker())
        links->notify.beep();
    if (common->getSuppressNotifications() && isFullScreenInFront())
        return;
    if (common->getShowVelmorant())
        links->mainWindow.showMainWindow();
    if (common->getShowDetails())
        links->preview.showPreviewForServer(account);
    if (common->getShowDialog())
        links->notify.showNotify(account);
    if (common->getShowBalloonTips())
        queueBalloon(account);
    // Not interactive: nobody asked for this start, so a missing or unusable program setting
    // brings up no message box.
    if (common->getRunProgram())
        startMailProgram(account, false);
}

void MainController::queueBalloon(BaseServer *account)
{
    // The last balloon closed its check, so this account begins a new list. A balloon shown by the
    // timer leaves the flag unset: if A is shown after 3 seconds while B is still checking, B's
    // news later gives a balloon naming A and B.
    if (balloonCheckOver) {
        balloonAccounts.clear();
        balloonCheckOver = false;
    }
    if (!balloonAccounts.contains(account))
        balloonAccounts.append(account);
    balloonQueued = true;
    // Connected only once; each further connection would add another call per timeout.
    if (!balloonTimerReady) {
        balloonTimer.setSingleShot(true);
        balloonTimer.callOnTimeout([this] { showQueuedBalloon(); });
        balloonTimerReady = true;
    }
    // Later accounts don't restart a running wait, so the first one's news is held back for 3
    // seconds at most.
    if (!balloonTimer.isActive())
        balloonTimer.start(BalloonWaitMs);
    // If no other account is checking, the balloon appears at once.
    showBalloonWhenCheckDone(account);
}

// Shows the waiting balloon unless an account other than the finished one is still busy. With
// nothing queued it does nothing, so it may be called after every finished query.
void MainController::showBalloonWhenCheckDone(const BaseServer *finished)
{
    if (!balloonQueued)
        return;
    if (Servers *accounts = servers()) {
        for (int i = 0; i < accounts->count(); ++i) {
            const auto *account = dynamic_cast<const BaseServer *>(accounts->get(i));
            // The finished account's worker may not have left its check quite yet.
            if (account && account != finished && account->isBusy())
                return; // its news joins the same balloon
        }
    }
    showQueuedBalloon();
    // The list is kept for now; queueBalloon empties it when the next news arrives.
    balloonCheckOver = true;
}

void MainController::showQueuedBalloon()
{
    // The call may come from the end of the check rather than from the timer, which must then not
    // fire later for the same news.
    balloonTimer.stop();
    if (!balloonQueued)
        return;
    balloonQueued = false;
    // An account deleted meanwhile is named no more.
    Servers *accounts = servers();
    // The pointers may be stale by now, so they are only compared with the list here and not
    // followed. Without an account list all of them go.
    balloonAccounts.removeIf([accounts](BaseServer *account) { return !accounts || accounts->indexOf(account) < 0; });
    if (!balloonAccounts.isEmpty() && !GlobalSettings::isTerminating())
        links->notify.showNewMailBalloon(balloonAccounts);
}

// Starts the account's own program or else the common one. True means that the start was handed to
// ShellExecutor, not that the program is running.
bool MainController::startMailProgram(BaseServer *account, bool interactive)
{
    SettingsCommon *common = Sections::common();
    QString program;
    QString parameters;
    // Program and parameters come from the same place, so an account's program never gets the
    // common parameters.
    if (account && !account->getProgramName().isEmpty()) {
        program = account->getProgramName();
        parameters = account->getProgramParameter();
    } else if (common) {
        program = common->getProgramName();
        parameters = common->getProgramParameter();
    }
    if (program.isEmpty()) {
        if (interactive)
            Sections::ui().showMessage(_("You have not specified an e-mail program that could be started. Please "
                                         "enter your desired e-mail program in the configuration."),
                                       MessageCodes::Ok | MessageCodes::IconError, imageNoProgram);
        return false;
    }
    // When interactive, the check has already told the user that the program is missing; the offer
    // to open the configuration follows that message.
    if (!checkMailProgramPath(program, interactive)) {
        if (interactive)
            links->mainWindow.askOpenMailProgramConfiguration(account);
        return false;
    }
    const QString errorText = _("Cannot start E-mail program.");
    if (isWebMailAddress(program)) {
        // A web-mail address opens in the browser only when it really is one.
        const QUrl url(program, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        // Rejects what merely begins like an address: httpmail has no scheme and http:mail has no
        // host.
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            || url.host().isEmpty()) {
            if (interactive)
                Sections::ui().showMessage(errorText, MessageCodes::Ok | MessageCodes::IconError, imageError);
            return false;
        }
        ShellExecutor::open(Sections::ui(), url.toString(QUrl::FullyEncoded), errorText);
    } else {
        // Parameters that can't be split start nothing, rather than the program with wrong
        // arguments.
        const std::optional<QStringList> arguments = CommandLine::split(parameters);
        if (!arguments) {
            if (interactive)
                Sections::ui().showMessage(errorText, MessageCodes::Ok | MessageCodes::IconError, imageError);
            return false;
        }
        // The program the check found, so a name on PATH starts what was checked.
        ShellExecutor::start(Sections::ui(), ShellExecutor::findProgram(program), *arguments, errorText);
    }
    if (common && common->getCloseOnEMailStart()) {
        links->mainWindow.hideMainWindow();
        links->preview.hidePreview();
    }
    // Only a start by the user marks the mails as read. The automatic start from notifyNewMail
    // must not, or the new mails would lose their tray animation and blinking at once.
    if (interactive && common && common->getDeactivateNotifyOnEMailStart())
        common->setMailsRead(true);
    return true;
}

// An empty path passes, so callers that need a program must test for that themselves, as
// startMailProgram does. Web addresses pass without a search for a program.
bool MainController::checkMailProgramPath(const QString &path, bool showError)
{
    if (path.isEmpty() || isWebMailAddress(path) || !ShellExecutor::findProgram(path).isEmpty())
        return true;
    if (showError)
        Sections::ui().showMessage(_("The e-mail program you have specified in the configuration could not be found. "
                                     "Please correct the path to your e-mail program in the configuration."),
                                   MessageCodes::Ok | MessageCodes::IconError, imageError);
    return false;
}

void MainController::updateScrollLockTimer()
{
    SettingsCommon *common = Sections::common();
    // Besides blinking, the timer is needed until the LED is known to be off. After the mails are
    // read it thus keeps running until blinkScrollLock has switched the LED off, and the next tick
    // stops it. As ledOff starts as false, this also happens once after the start.
    const bool needed = common && common->getFlashLED() && ((!common->getMailsRead() && mailCount > 0) || !ledOff);
    if (needed && !scrollLockTimer.isActive())
        scrollLockTimer.start(500);
    else if (!needed && scrollLockTimer.isActive())
        scrollLockTimer.stop();
}

void MainController::blinkScrollLock()
{
    SettingsCommon *common = Sections::common();
    if (!common || !common->getFlashLED())
        return;
    if (!common->getMailsRead() && mailCount > 0) {
        ++ledBlinkCount;
        // Odd counts switch off and even ones on, so the LED changes with every call.
        const bool on = ledBlinkCount % 2 == 0;
        if (links->notify.setScrollLockLed(on))
            ledOff = !on;
    } else if (!ledOff) {
        // ledOff changes only when the call reports success; a failed switch-off is tried again at
        // the next timeout.
        if (links->notify.setScrollLockLed(false))
            ledOff = true;
    }
}
