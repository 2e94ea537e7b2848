#pragma once

#include "Accounts/MailList.h"
#include "Accounts/BasePropertyServer.h"
#include "Accounts/SpamMessageDispatcher.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <vector>

class ApplicationCore;
class HotKeyService;
class MainThreadReceiver;
class QObject;

// The hidden main window's message handling on the main-thread receiver:
// instance commands, account and mail events, spam messages, hot keys and the
// end of the session, each handed to the application core. Cross-thread
// messages are dropped once the program is terminating.
class MessageDispatcher
{
public:
    static constexpr int hotKeyCount = 6;

    MessageDispatcher(MainThreadReceiver &receiver, ApplicationCore &core);
    ~MessageDispatcher();
    MessageDispatcher(const MessageDispatcher &) = delete;
    MessageDispatcher &operator=(const MessageDispatcher &) = delete;

    // The accounts' event closures, on their worker threads: post the event to
    // the main thread with the object's event id, never its address. Nothing
    // is posted once terminating; a removed mail then goes straight to the
    // garbage collector.
    static bool postServerEvent(BasePropertyServer *account, ServerEvent event);
    static bool postMailEvent(Mail *mail, MailEvent event);
    // A pressed hot key arrives as the hot-key message with its id.
    static void routeHotKeys(HotKeyService &hotKeys, MainThreadReceiver &receiver);

    void onInstanceCommand(quintptr wParam, qintptr lParam);
    void onServerEvent(quintptr wParam, qintptr lParam);
    void onMailEvent(quintptr wParam, qintptr lParam);
    void onHotKey(quintptr wParam, qintptr lParam);
    // wParam non-zero: the session ends now; zero: the session manager asks
    // for the settings to be saved. A modal dialog or a wait running its own
    // loop is ended as cancelled first, and the program ends once they have
    // returned (at the latest after endSessionWaitMs, ending every loop).
    void onEndSession(quintptr wParam, qintptr lParam);
    static constexpr int endSessionWaitMs = 3000;

    // While the start-up load runs: instance commands and the session's
    // messages are kept in their order instead of reaching the core, which has
    // no accounts to show or save yet. The first quit among them calls
    // onQuit (the load is to stop) at once.
    void holdCommands(std::function<void()> onQuit);
    // The windows are up while the load still runs: the main window is shown
    // at once for a "show", kept or still to come.
    void windowsReady();
    // Hands the kept commands to the core in their order; later ones go
    // straight through.
    void releaseCommands();
    bool isQuitHeld() const { return m_quitHeld; }

private:
    struct HeldCommand
    {
        unsigned message;
        quintptr wParam;
        qintptr lParam;
    };
    // True when the command was kept.
    bool hold(unsigned message, quintptr wParam, qintptr lParam, bool quits);
    void endSessionOnceLoopsReturned(quintptr wParam, qintptr lParam);

    MainThreadReceiver &m_receiver;
    ApplicationCore &m_core;
    SpamMessageDispatcher m_spam;
    bool m_holding = false;
    bool m_quitHeld = false;
    bool m_windowsReady = false;
    QElapsedTimer m_endingSince;        // since the session's end first waited for nested loops
    std::unique_ptr<QObject> m_retries; // the context of the session end's next try
    std::function<void()> m_onHeldQuit;
    std::vector<HeldCommand> m_held;
};
