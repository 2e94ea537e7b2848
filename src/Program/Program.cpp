#include "Program.h"
#include "Platform/HeapArenas.h"

#include "Accounts/MailStore.h"
#include "Accounts/BaseServer.h"
#include "Accounts/Servers.h"
#include "Accounts/ServerTexts.h"
#include "Forms/Configuration/ConfigurationWindowController.h"
#include "Forms/Configuration/SystemDialogs.h"
#include "Forms/EditServer/EditServerController.h"
#include "Forms/About/AboutWindowController.h"
#include "Forms/AccountDialogs.h"
#include "Forms/AddNewServer/AddNewServerController.h"
#include "Forms/FormHooks.h"
#include "Forms/GuardedApplication.h"
#include "Forms/Core/TrayIcon.h"
#include "Forms/MainWindow/MainWindowController.h"
#include "Forms/MessageDispatcher.h"
#include "Forms/Notify/NotifyController.h"
#include "Forms/Pictures/Pictures.h"
#include "Forms/Preview/PreviewWindowController.h"
#include "Forms/SharedActions.h"
#include "Forms/Core/MainController.h"
#include "Forms/UpdateCheck/UpdateCheckStarter.h"
#include "Services/InstanceController.h"
#include "Services/ShellExecutor.h"
#include "Platform/Threadhelper.h"
#include "Platform/AppPaths.h"
#include "Platform/Crash/CrashReport.h"
#include "Platform/Crash/FreezeWatchdog.h"
#include "Forms/Desktop/DBusBalloons.h"
#include "Forms/Desktop/SoundEffectPlayer.h"
#include "Forms/Desktop/X11FullScreenProbe.h"
#include "Forms/Desktop/X11HotKeys.h"
#include "Platform/MainThreadReceiver.h"
#include "Platform/SignalPipe.h"
#include "Platform/Stores/SettingsStore.h"
#include "Settings/GlobalSettings.h"
#include "Settings/Importexport.h"
#include "Settings/LanguageSelection.h"
#include "Settings/SettingsCommon.h"
#include "Settings/UiHooks.h"
#include "StartupSwitches.h"

#include <QApplication>
#include <QDBusConnection>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace Program {
namespace {

using ServerTexts::_;

constexpr int imageError = 27;

std::function<void(const Windows &)> &startHandler()
{
    static std::function<void(const Windows &)> handler;
    return handler;
}

std::function<void()> &loadedHandler()
{
    static std::function<void()> handler;
    return handler;
}

// What the start-up thread shares with the main thread. The thread is one of
// the program's workers; its end is told through this object.
struct StartupState
{
    std::mutex lock;
    std::condition_variable changed;
    bool finished = false;
    bool cancelled = false; // a quit came during the load or the start delay
    QString failure;        // why the settings could not be loaded
};

void cancelStartup(StartupState &state)
{
    GlobalSettings::stopLoading();
    std::lock_guard guard(state.lock);
    state.cancelled = true;
    state.changed.notify_all();
}

void loadOnStartupThread(UiHooks &ui, const std::shared_ptr<StartupState> &state)
{
    QString failure;
    qint32 delaySeconds = 0;
    std::unique_lock guard(state->lock, std::defer_lock);
    try {
        // Becomes GlobalSettings::instance; the cached mails follow once the windows are up.
        auto *settings = new GlobalSettings(ui, true, GlobalSettings::CachedMails::Later);
        LanguageSelection::useLanguage(settings->getCommon()->getLanguage());
        delaySeconds = settings->getCommon()->getStartDelay();
    } catch (const StoreError &error) {
        failure = error.message();
    } catch (...) {
        // The thread reports it; the main thread must not wait for ever.
        guard.lock();
        state->finished = true;
        state->changed.notify_all();
        throw;
    }
    guard.lock();
    state->failure = failure;
    if (delaySeconds > 0)
        state->changed.wait_for(guard, std::chrono::seconds(delaySeconds), [&] { return state->cancelled; });
    state->finished = true;
}

// The main thread keeps its events going while the start-up thread works;
// the dispatcher holds the commands that arrive meanwhile.
void waitForStartup(QApplication &app, const std::shared_ptr<StartupState> &state)
{
    while (true) {
        {
            std::unique_lock guard(state->lock);
            if (state->finished)
                return;
            state->changed.wait_for(guard, std::chrono::milliseconds(50), [&] { return state->finished; });
            if (state->finished)
                return;
        }
        app.processEvents(QEventLoop::AllEvents);
    }
}

// On the main thread: one account's cached mails into its list, unless the
// program is ending or the account went meanwhile (its mails go with `loaded`).
// A check asked for during its load runs now.
void takeCachedMails(MailStore::LoadedAccount &loaded, MainController &core)
{
    GlobalSettings *settings = GlobalSettings::instance;
    if (!settings || GlobalSettings::isTerminating())
        return;
    BasePropertyServer *account = BasePropertyServer::fromEventId(loaded.accountEventId);
    if (!account || account != loaded.account || settings->getServers()->indexOf(account) < 0)
        return;
    MailStore::fill(loaded);
    const bool checkWaits = settings->cachedMailsLoaded(account);
    MessageDispatcher::postServerEvent(account, ServerEvent::ServerChanged);
    // An open preview adds the account's rows as they come, as the main window's rows show them.
    if (account->getMailCount() > 0)
        core.windows().preview.addMailsToPreview(account);
    if (checkWaits)
        core.query(dynamic_cast<BaseServer *>(account));
}

// On the main thread, after the last account was handed over: the checks that
// still wait run, and so do the commands held since the start.
void endCachedMailLoad(MainController &core, MessageDispatcher &dispatcher)
{
    GlobalSettings *settings = GlobalSettings::instance;
    if (settings && !GlobalSettings::isTerminating()) {
        for (const quint64 id : settings->endCachedMailLoad()) {
            BasePropertyServer *account = BasePropertyServer::fromEventId(id);
            if (account && settings->getServers()->indexOf(account) >= 0)
                core.query(dynamic_cast<BaseServer *>(account));
        }
        if (loadedHandler())
            loadedHandler()();
    }
    dispatcher.releaseCommands();
}

// The cached mails load on a worker of their own (its helpers one per core)
// while the windows are up; each account is filled on the main thread as its
// last file is read. A quit stops the load at its next mail (MainController's
// stopWork) and joins the worker.
void loadCachedMails(MainThreadReceiver &hiddenWindow, MainController &core, MessageDispatcher &dispatcher)
{
    GlobalSettings *settings = GlobalSettings::instance;
    auto *thread = ThreadHelper::AnonymousThread::create(
        [settings, &hiddenWindow, &core, &dispatcher] {
            settings->loadCachedMails([&hiddenWindow, &core](MailStore::LoadedAccount loaded) {
                auto handed = std::make_shared<MailStore::LoadedAccount>(std::move(loaded));
                hiddenWindow.queue([handed, &core] { takeCachedMails(*handed, core); });
            });
            hiddenWindow.queue([&core, &dispatcher] {
                // After the last account was taken in, so that the load's hand-over is freed too.
                HeapArenas::releaseFree();
                endCachedMailLoad(core, dispatcher);
            });
        },
        QStringLiteral("cache"));
    thread->start();
}

// The way out after the event loop, in its order: the tick, the checks and
// every worker stop first; then the windows close, the settings are saved and
// the accounts, the collector and the settings are freed.
void shutDown(MainController &core, MainThreadReceiver &hiddenWindow)
{
    // A loop ended by the session (not by our quit) still saves.
    if (!GlobalSettings::isTerminating())
        core.endSession();
    core.stop();
    // Calls the joined workers queued still hold mails for the collector.
    do {
        ThreadHelper::stopWorkers();
        QCoreApplication::sendPostedEvents(&hiddenWindow);
    } while (ThreadHelper::workerCount() > 0);
    delete GlobalSettings::instance;
}

void showError(UiHooks &ui, const QString &text)
{
    ui.showMessage(text, MessageCodes::Ok | MessageCodes::IconError, imageError);
}

// The import switch: the running copy ends first, then the file goes into the
// settings key; a failed import is reported and the program starts anyway.
bool importBeforeStart(UiHooks &ui, const QString &path)
{
    if (!InstanceController::closeRunningInstance()) {
        showError(ui, _("It was not possible to close Velmorant automatically for importing the registry settings!"));
        return false;
    }
    Importexport::importRegistryFile(ui, path);
    return true;
}

} // namespace

void setStartHandler(std::function<void(const Windows &windows)> handler) { startHandler() = std::move(handler); }

void setLoadedHandler(std::function<void()> handler) { loadedHandler() = std::move(handler); }

QString applicationTitle(bool portable)
{
    return portable ? QStringLiteral("Velmorant 2 Portable") : QStringLiteral("Velmorant 2");
}

int run(int argc, char **argv)
{
    // Before any thread: whatever main runs the program, it runs on the same heap.
    HeapArenas::limit();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const StartupSwitches::Decision decision = StartupSwitches::decide(StartupSwitches::joinArguments(arguments));
    if (decision.action == StartupSwitches::Action::DeleteLink
        || decision.action == StartupSwitches::Action::CreateLink) {
        StartupSwitches::runLinkSwitch(decision.action);
        return 0;
    }

    GuardedApplication app(argc, argv);
    MailStore::setPortable(Settings::isPortable());
    CrashReport::install(AppPaths::executableFolder(), MailStore::getDataFolder());
    FreezeWatchdog freezeWatchdog;
    freezeWatchdog.start();
    QApplication::setQuitOnLastWindowClosed(false);
    // Texts shown before the settings are loaded follow LANG.
    LanguageSelection::useLanguage(QString());
    MainThreadReceiver hiddenWindow;
    // The desktop facilities the core uses; each may be missing (no X, no bus).
    std::unique_ptr<X11HotKeys> hotKeys = X11HotKeys::forApplication();
    if (hotKeys) {
        app.installNativeEventFilter(hotKeys.get());
        MessageDispatcher::routeHotKeys(*hotKeys, hiddenWindow);
    }
    std::unique_ptr<X11FullScreenProbe> fullScreen = X11FullScreenProbe::forApplication();
    DBusBalloons balloons(QDBusConnection::sessionBus(), applicationTitle(false));
    SoundEffectPlayer sound;
    MainController core(MainController::Facilities{hotKeys.get(), &balloons, &sound, fullScreen.get(), {}, true});
    balloons.setFallback([&core](const QString &title, const QString &text) {
        return core.getTrayIcon() && core.getTrayIcon()->showTrayMessage(title, text);
    });
    SharedActions sharedActions;
    MainWindowController mainWindow;
    // The engine's one way to the windows: the settings, and what they own, are given it.
    FormHooks ui(&mainWindow);
    // The file chooser, sound, URL opener and elevated run of the settings dialogs.
    SystemDialogs desktopDialogs(ui);
    ConfigurationWindowController configurationWindow;
    EditServerController editServerWindow;
    AboutWindowController aboutWindow;
    AddNewServerController addNewServerWindow;
    UpdateCheckStarter updateCheck;
    PreviewWindowController previewWindow;
    MessageDispatcher dispatcher(hiddenWindow, core);
    NotifyController notifyController;
    // Which window calls which: every controller is handed the windows it calls.
    AccountDialogs accountDialogs(configurationWindow, editServerWindow, addNewServerWindow, mainWindow);
    core.link({notifyController, aboutWindow, accountDialogs, mainWindow, previewWindow});
    sharedActions.link({core, aboutWindow, accountDialogs, mainWindow, previewWindow});
    mainWindow.link({core, sharedActions, updateCheck, notifyController, accountDialogs, previewWindow});
    configurationWindow.link({core, notifyController, mainWindow, previewWindow, desktopDialogs});
    editServerWindow.link({core, mainWindow, previewWindow, desktopDialogs});
    addNewServerWindow.link({mainWindow.getQueryLogController(), previewWindow});
    aboutWindow.link({mainWindow});
    previewWindow.link({core, sharedActions, mainWindow, mainWindow.getToolbarController()});
    notifyController.link({core, previewWindow});
    InstanceController instance(
        [&hiddenWindow](int command) { hiddenWindow.postMessage(WindowMessage::InstanceCommand, 0, command); });
    // SIGTERM, SIGINT and SIGHUP end the session the way the quit command does.
    SignalPipe sessionEnd([&hiddenWindow](int) { hiddenWindow.postMessage(WindowMessage::EndSession, 1, 0); });
    // The session manager's save request keeps the state and nothing more: the
    // session may go on. Its real end ends the event loop or sends SIGTERM.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&dispatcher] { dispatcher.onEndSession(0, 0); });

    if (decision.action == StartupSwitches::Action::Import && !importBeforeStart(ui, decision.importPath))
        return 0;
    if (!instance.tryAcquire())
        return 0;

    auto state = std::make_shared<StartupState>();
    // Until the accounts are loaded nothing may reach them: a quit asks the
    // load to stop at its next mail, everything else waits for its end.
    dispatcher.holdCommands([state] { cancelStartup(*state); });
    ThreadHelper::AnonymousThread::create([&ui, state] { loadOnStartupThread(ui, state); }, QStringLiteral("init"))
        ->start();
    waitForStartup(app, state);
    ThreadHelper::stopWorkers(); // the start-up thread, to its very end

    if (!state->failure.isEmpty()) {
        showError(ui, _("Velmorant can't read it's own settings!") + QStringLiteral("\n\n") + state->failure);
        instance.release();
        return 0;
    }
    if (!GlobalSettings::instance) { // the start-up thread died and left its report
        instance.release();
        return 0;
    }

    if (!dispatcher.isQuitHeld()) {
        QApplication::setApplicationDisplayName(applicationTitle(Settings::isPortable()));
        QApplication::setWindowIcon(Pictures::program());
        SettingsCommon::applyDarkMode(ui, GlobalSettings::instance->getCommon()->getDarkMode());
        core.start(hiddenWindow);
        core.startTimers();
        if (startHandler())
            startHandler()(Windows{core, notifyController, aboutWindow, accountDialogs, mainWindow, previewWindow});
        // A second start's "show" needs no mails: it is served from now on.
        dispatcher.windowsReady();
        // The held commands run inside the loop once the mails are in, so that
        // a held quit can end it.
        loadCachedMails(hiddenWindow, core, dispatcher);
        app.exec();
    }
    shutDown(core, hiddenWindow);
    if (hotKeys)
        app.removeNativeEventFilter(hotKeys.get());
    instance.release();
    return 0;
}

} // namespace Program
