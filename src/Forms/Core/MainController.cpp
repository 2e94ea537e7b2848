/*
 * Ties the tray icon, hot keys, timers and mail checks of the running program together. start
 * brings up the shell, icon, main window and hot keys; startTimers then sets the main timer going,
 * and stop undoes this. Checks pass through query, whether they come from a sweep over the
 * accounts or for a single one. Settings and accounts are looked up at each use, and the code
 * copes with their absence. Starting, quitting and saving are left to the shell, which gets
 * stopWork as its stop handler.
 */
#include "Forms/Core/MainController.h"

#include "Accounts/BaseServer.h"
#include "Accounts/Servers.h"
#include "Forms/Base/BaseController.h"
#include "Forms/Core/TrayIcon.h"
#include "Forms/Core/TrayMenu.h"
#include "Forms/Password/PasswordWindowController.h"
#include "Forms/Sections.h"
#include "Forms/Links/MainWindowLinks.h"
#include "Forms/Links/PreviewLinks.h"
#include "Platform/Threadhelper.h"
#include "Platform/DateTime.h"
#include "Forms/Desktop/HotKeyService.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/TextFormat.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "Settings/UiHooks.h"

#include <QMenu>
#include <QSystemTrayIcon>

using Gettext::_;

namespace {

// Points to the controller constructed last; the destructor clears it only if it still refers to
// the one being destroyed.
MainController *theInstance = nullptr;

constexpr int imageHotKeyWarning = 47;

Servers *servers()
{
    GlobalSettings *settings = GlobalSettings::instance;
    return settings ? settings->getServers() : nullptr;
}

} // namespace

MainController::MainController() : MainController(Facilities{}) {}

MainController::MainController(Facilities given)
    : facilities(std::move(given)), passwordWindow(std::make_unique<PasswordWindowController>())
{
    // A caller can supply its own clock; without one the current time is used.
    if (!facilities.clock)
        facilities.clock = [] { return DateTime::now(); };
    // A timeout can still arrive while the program is ending, so both handlers test for that
    // first. The timers are members, so the connections that capture this end with the controller.
    QObject::connect(&mainTimer, &QTimer::timeout, [this] {
        if (!GlobalSettings::isTerminating())
            timer();
    });
    QObject::connect(&scrollLockTimer, &QTimer::timeout, [this] {
        if (!GlobalSettings::isTerminating())
            blinkScrollLock();
    });
    shell.stopHandler = [this] { stopWork(); };
    theInstance = this;
}

MainController::~MainController()
{
    waitForAbortThreads();
    // Released here, while the menu that the icon points to still exists.
    trayIcon.reset();
    if (theInstance == this)
        theInstance = nullptr;
}

MainController *MainController::instance() { return theInstance; }

void MainController::start(MessagePoster &hiddenWindow)
{
    shell.start(hiddenWindow);
    SettingsCommon *common = Sections::common();
    // Comes before the test below, which needs to know whether there is an icon.
    createTrayIcon();
    // Without a notification area the main window is the only way in; an icon
    // still docks when a tray host comes later.
    const bool trayShown = trayIcon && QSystemTrayIcon::isSystemTrayAvailable();
    if (!trayShown || (common && common->getShowVelmorantWindowOnStartup()))
        links->mainWindow.showMainWindow();
    else
        links->mainWindow.hideMainWindow();
    // The empty name makes a failed registration silent, so no messages pile up at startup.
    for (int id = 0; id < HotKeyCount; ++id)
        registerHotKey(id, common ? common->getHotKey(id) : 0, QString());
}

void MainController::startTimers() { mainTimer.start(1000); }

void MainController::stopWork()
{
    // The timers stop before the waiting begins, so that no timeout starts new work meanwhile.
    mainTimer.stop();
    scrollLockTimer.stop();
    waitForAbortThreads();
    // The start-up's cache load ends at its next mail and is joined below.
    if (GlobalSettings::instance && GlobalSettings::instance->isLoadingCachedMails())
        GlobalSettings::stopLoading();
    ThreadHelper::stopWorkers();
}

void MainController::stop()
{
    // Background work ends first, before the hot keys, window and icon are taken away.
    stopWork();
    if (facilities.hotKeys) {
        for (int id = 0; id < HotKeyCount; ++id)
            facilities.hotKeys->unregisterHotKey(id);
    }
    links->mainWindow.hideMainWindow();
    trayIcon.reset();
}

bool MainController::hotKeysInactive() const { return !facilities.hotKeys || !facilities.hotKeys->isAvailable(); }

// Returns whether the key is now in force. Key 0 means none: the old one is released and the call
// succeeds. Example: 65 is stored and 66 is wanted but taken. 65 is released, 66 fails, 65 is
// registered again, and the result is false with 65 still stored.
bool MainController::registerHotKey(int id, int shortcut, const QString &displayName)
{
    SettingsCommon *common = Sections::common();
    // Keeps the low 16 bits, the width in which the settings hold a key.
    const auto word = static_cast<quint16>(shortcut);
    const quint16 stored = common ? common->getHotKey(id) : 0;
    if (facilities.hotKeys)
        facilities.hotKeys->unregisterHotKey(id);
    bool registered = word == 0 || (facilities.hotKeys && facilities.hotKeys->registerHotKey(id, word));
    // A new key that another program holds leaves the old one working.
    if (!registered && stored != 0 && stored != word && facilities.hotKeys)
        facilities.hotKeys->registerHotKey(id, stored);
    // An empty name suppresses both messages. The second one appears once per controller, even if
    // several keys fail.
    if (!registered && !displayName.isEmpty()) {
        if (!hotKeysInactive()) {
            Sections::ui().showMessage(TextFormat::format(_("Cannot register hot key for '%s'!"), {displayName}),
                                       MessageCodes::Ok | MessageCodes::IconWarning, imageHotKeyWarning);
        } else if (!inactiveHotKeysNoticed) {
            // Every key fails alike here: one notice, and the hot-key page says why.
            inactiveHotKeysNoticed = true;
            Sections::ui().showMessage(_("System-wide hot keys need an X11 session; this desktop offers none, so "
                                         "the hot keys are kept but do nothing."),
                                       MessageCodes::Ok | MessageCodes::IconWarning, imageHotKeyWarning);
        }
    }
    // A key that could not be grabbed keeps its configured value: the user's
    // choice is not lost to another program holding the key for a while.
    if (registered && common)
        common->setHotKey(id, word);
    return registered;
}

void MainController::query(BaseServer *account)
{
    if (!account || GlobalSettings::isTerminating())
        return;
    // Until its cached mails are in, a check would take every listed mail for
    // new: it runs once they are.
    if (GlobalSettings::instance && GlobalSettings::instance->deferCheckUntilLoaded(account))
        return;
    // A direct request replaces a running check, whereas queryServers skips busy accounts and lets
    // them finish.
    if (account->isBusy())
        account->abortQuery(false);
    // Without a password no check starts here; the account goes to the password window instead.
    if (account->hasPassword())
        account->startQuery(GlobalSettings::currentCheckOptions());
    else
        passwordWindow->requestPassword(account);
    links->mainWindow.updateMainWindowActions();
}

// Returns the number of all accounts, not of the checks started: with three accounts of which one
// is automatic, an automatic sweep checks one and returns 3. Both flags may be set together.
int MainController::queryServers(bool automatic, bool manual)
{
    Servers *accounts = servers();
    if (!accounts)
        return 0;
    const int count = accounts->count();
    for (int i = 0; i < count; ++i) {
        auto *account = dynamic_cast<BaseServer *>(accounts->get(i));
        if (!account || account->isBusy())
            continue;
        const QueryMode mode = account->getMode();
        if ((automatic && mode == QueryMode::Automatic) || (manual && mode == QueryMode::Manual))
            query(account);
    }
    return count;
}

void MainController::createTrayIcon()
{
    if (trayIcon || !facilities.trayIcon)
        return;
    SettingsCommon *common = Sections::common();
    trayIcon = std::make_unique<TrayIcon>(common && common->getTrayIconHighRes(), 0, facilities.balloons);
    // The menu must exist before the icon is given its pointer.
    createTrayMenu();
    trayIcon->setPopupMenu(trayMenu.get());
}

void MainController::createTrayMenu()
{
    if (!trayMenu) {
        trayMenu = TrayMenu::create(*this);
        // The default entry is worked out at each opening, as it can depend on whether there are
        // mails by then.
        QObject::connect(trayMenu.get(), &QMenu::aboutToShow, [this] { updateTrayMenuDefault(); });
    }
}

void MainController::retranslateTrayMenu()
{
    if (!trayMenu)
        return;
    // The menu's captions are composed at its creation: a new one takes the new language.
    std::unique_ptr<QMenu> old = std::move(trayMenu);
    // Moving the old menu out left trayMenu empty, without which createTrayMenu would do nothing.
    // The old one lives until this method returns, so the icon has its replacement before it is
    // deleted.
    createTrayMenu();
    if (trayIcon)
        trayIcon->setPopupMenu(trayMenu.get());
    updateTrayMenuDefault();
}

void MainController::refreshTrayIconSet()
{
    if (!trayIcon)
        return;
    SettingsCommon *common = Sections::common();
    const bool highRes = common && common->getTrayIconHighRes();
    const int index = trayIcon->getIconIndex();
    // Index -1 stands for a running animation, which is restarted with the new icon set; any other
    // index is a fixed picture to redraw.
    if (index == -1)
        trayIcon->startAnimation(highRes, AnimationIntervalMs, true);
    else
        trayIcon->setStaticIcon(highRes, index, true);
}

void MainController::updateTrayMenuDefault()
{
    SettingsCommon *common = Sections::common();
    if (!trayMenu || !common)
        return;
    QString defaultItem;
    switch (common->getTrayDoubleClick()) {
    case 0: defaultItem = QStringLiteral("TrayShowVelmorantWindow"); break;
    case 1: defaultItem = QStringLiteral("TrayQueryAllServers"); break;
    case 2: defaultItem = QStringLiteral("TrayStartEMailProgram"); break;
    case 3:
        // Without mails there is nothing to preview, so the main window's entry becomes the
        // default instead.
        defaultItem =
            hasMails() ? QStringLiteral("TrayShowMailPreviewWindow") : QStringLiteral("TrayShowVelmorantWindow");
        break;
    case 4: defaultItem = QStringLiteral("TrayQueryAutomaticServers"); break;
    default: break;
    }
    TrayMenu::setDefaultItem(*trayMenu, defaultItem);
}

bool MainController::hasMails() const
{
    GlobalSettings *settings = GlobalSettings::instance;
    if (!settings)
        return false;
    // While the cache is loading the counts are incomplete, so mails are assumed to be there.
    if (settings->isLoadingCachedMails())
        return true;
    // An account in error still holds its cached mails.
    const Servers *accounts = settings->getServers();
    for (int i = 0; i < accounts->count(); ++i) {
        if (accounts->get(i)->getMailCount() > 0)
            return true;
    }
    return false;
}

// Returns false without an icon, so the caller can tell that nothing was shown.
bool MainController::showBalloon(const QString &title, const QString &text)
{
    return trayIcon ? trayIcon->showBalloon(title, text) : false;
}

bool MainController::trayMissesDoubleClick() const { return trayIcon && trayIcon->onStatusNotifierHost(); }

void MainController::quit(bool terminate) { shell.quit(terminate); }

void MainController::endSession() { shell.endSession(); }

void MainController::saveSettings() { shell.saveSettings(); }

void MainController::showMainWindow() { links->mainWindow.showMainWindow(); }

void MainController::onHotKey(int action)
{
    // A number that matches none of the cases does nothing.
    switch (static_cast<HotKeyAction>(action)) {
    case HotKeyAction::StartEMailProgram: startMailProgram(links->mainWindow.selectedServer(), true); break;
    case HotKeyAction::ShowMainWindow: links->mainWindow.showMainWindow(); break;
    case HotKeyAction::ShowPreviewWindow: links->preview.showPreviewDefault(); break;
    case HotKeyAction::QueryAll: queryAll(); break;
    case HotKeyAction::QueryAutomatic: queryAutomatic(); break;
    case HotKeyAction::QueryManual: queryManual(); break;
    }
}
