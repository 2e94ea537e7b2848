#pragma once

#include "Data/MailList.h"
#include "Data/Server/BasePropertyServer.h"
#include "Data/Server/SpamMessageDispatcher.h"

class ApplicationCore;
class HotKeyService;
class MainThreadReceiver;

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
    // wParam non-zero: the session ends now.
    void onEndSession(quintptr wParam, qintptr lParam);

private:
    MainThreadReceiver &m_receiver;
    ApplicationCore &m_core;
    SpamMessageDispatcher m_spam;
};
