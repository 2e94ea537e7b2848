#pragma once

#include "Forms/ApplicationCore.h"
#include "Forms/Links/CoreLinks.h"
#include "Forms/Links/Linked.h"
#include "Forms/ShellCore.h"

#include <QList>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class BaseServer;
class BalloonService;
class FullScreenProbe;
class HotKeyService;
class MessagePoster;
class AccountDialogLinks;
class InformationLinks;
class MainWindowLinks;
class NotifyLinks;
class PasswordWindowController;
class PreviewLinks;
class QMenu;
class SoundPlayer;
class TrayIcon;

// The hot keys' ids; each is also the index of its common setting.
enum class HotKeyAction : int {
    StartEMailProgram = 0,
    ShowMainWindow = 1,
    ShowPreviewWindow = 2,
    QueryAll = 3,
    QueryAutomatic = 4,
    QueryManual = 5,
};

// TrayDoubleClick values.
enum class TrayDoubleClickAction : int {
    ToggleMain = 0,
    QueryAll = 1,
    StartEMailProgram = 2,
    TogglePreview = 3,
    QueryAutomatic = 4,
};

// The application core: connects the accounts with the windows. It owns no
// account and no window; it starts checks, runs the once-a-second tick, reacts
// to the accounts' events with the new-mail chain, keeps the tray icon and the
// hot keys, and runs the quit command. Main thread only, except the two event
// closures.
class MainController : public ApplicationCore, public CoreLinks
{
public:
    // The desktop facilities; any may be null (the step that needs it is skipped).
    struct Facilities
    {
        HotKeyService *hotKeys = nullptr;
        BalloonService *balloons = nullptr;
        SoundPlayer *sound = nullptr;
        FullScreenProbe *fullScreen = nullptr;
        // Now as days since 1899-12-30 (local time).
        std::function<double()> clock;
        // Whether a tray icon may be created (tests of the tick run without one).
        bool trayIcon = true;
    };

    // The windows the core calls.
    struct Links
    {
        NotifyLinks &notify;
        InformationLinks &information;
        AccountDialogLinks &dialogs;
        MainWindowLinks &mainWindow;
        PreviewLinks &preview;
    };

    static constexpr int HotKeyCount = 6;
    static constexpr int AnimationIntervalMs = 200;
    static constexpr int UpdateTestTicks = 600;

    MainController();
    explicit MainController(Facilities facilities);
    ~MainController() override;
    MainController(const MainController &) = delete;
    MainController &operator=(const MainController &) = delete;

    // The one instance while it lives (the tray icon and the password prompt reach it).
    static MainController *instance();

    void link(const Links &given) { links.set(given); }
    // The windows the core was linked to.
    const Links &windows() const { return *links; }

    void start(MessagePoster &hiddenWindow);
    // The hidden window's timers: the tick every second; the tick runs the
    // LED's 500 ms timer only while the LED has something to do.
    void startTimers();
    // The way out, after the event loop: also the hot keys, the main window and the tray.
    void stop();
    // The first step of the way out: the tick stops, the watchdog's aborts are
    // waited for and every worker thread is ended and joined.
    void stopWork();

    bool registerHotKey(int id, int shortcut, const QString &displayName) override;
    // No hot key can be grabbed on this desktop.
    bool hotKeysInactive() const override;
    void query(BaseServer *account) override;
    int queryServers(bool automatic, bool manual);
    int queryAll() override { return queryServers(true, true); }
    int queryAutomatic() override { return queryServers(true, false); }
    int queryManual() override { return queryServers(false, true); }
    // Whether the preview has mails to show: any account holds cached mails,
    // whatever its state, or they are still being loaded. Asked afresh each time.
    bool hasMails() const override;
    // The mails of the accounts without an error, as the last tick counted them.
    int getMailCount() const { return mailCount; }

    void createTrayIcon();
    void refreshTrayIconSet() override;
    void updateTrayMenuDefault() override;
    void retranslateTrayMenu() override;
    bool trayMissesDoubleClick() const override;
    bool showBalloon(const QString &title, const QString &text) override;
    TrayIcon *getTrayIcon() const { return trayIcon.get(); }
    QMenu *getTrayMenu() const { return trayMenu.get(); }
    PasswordWindowController &passwords() { return *passwordWindow; }

    // Once a second.
    void timer();
    void checkUpdateDue();
    void saveSettingsIfDirty();
    // Every 500 ms while the LED blinks or is still to be switched off.
    void blinkScrollLock();
    bool isScrollLockTimerActive() const { return scrollLockTimer.isActive(); }

    void notifyNewMail(BaseServer *account);
    // The accounts the next new-mail balloon names (those of the current check).
    const QList<BaseServer *> &getBalloonAccounts() const { return balloonAccounts; }
    // How long a check's balloon waits for accounts still checking.
    static constexpr int BalloonWaitMs = 3000;
    bool startMailProgram(BaseServer *account, bool interactive) override;
    bool checkMailProgramPath(const QString &path, bool showError) override;

    // ApplicationCore and CoreLinks
    void quit(bool terminate) override;
    void endSession() override;
    void saveSettings() override;
    void showMainWindow() override;
    void onHotKey(int action) override;
    void onServerEvent(BasePropertyServer *account, ServerEvent event) override;
    void onMailEvent(Mail *mail, MailEvent event) override;

    // Ends the event loop; QCoreApplication::exit by default.
    std::function<void()> &terminateHandler() { return shell.terminateHandler; }

private:
    bool isFullScreenInFront() const;
    bool allNewMailsAreSpam(BaseServer *account) const;
    void startAbortThread(BaseServer *account);
    // Before the accounts may go: the watchdog's abort threads still use theirs.
    void waitForAbortThreads();
    void showTickStatus(int flags, bool anyMails, int totalMails, int totalNew, const QString &busyName,
                        const QString &errorName, const QString &errorText);
    void createTrayMenu();
    // An idle program wakes once a second, for the tick alone.
    void updateScrollLockTimer();
    // One balloon per check: the account joins the balloon, which is shown
    // once no account is checking any more (or the wait is over).
    void queueBalloon(BaseServer *account);
    void showBalloonWhenCheckDone(const BaseServer *finished);
    void showQueuedBalloon();

    Facilities facilities;
    Linked<Links> links;
    ShellCore shell;
    QTimer mainTimer;
    QTimer scrollLockTimer;
    std::unique_ptr<TrayIcon> trayIcon;
    std::unique_ptr<QMenu> trayMenu;
    std::unique_ptr<PasswordWindowController> passwordWindow;
    // Shared with the abort threads, which may outlive a tick.
    struct AbortThreads;
    std::shared_ptr<AbortThreads> abortThreads;
    int mailCount = 0;

    // Between ticks.
    int trayPhase = 1;
    bool firstTickDone = false;
    int updateTickCount = 0;
    bool saveErrorShown = false;
    bool inactiveHotKeysNoticed = false;
    // The start-up load was running at the last tick.
    bool loadingSeen = false;
    // Scroll Lock blinking.
    int ledBlinkCount = 0;
    bool ledOff = false;
    // The new-mail balloon of the current check: every account in it is named,
    // so showing it again with one more account hides no other's mail.
    QList<BaseServer *> balloonAccounts;
    bool balloonQueued = false;
    bool balloonCheckOver = false;
    bool balloonTimerReady = false;
    QTimer balloonTimer;
};
