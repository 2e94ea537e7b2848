#pragma once

#include "Accounts/MailList.h"
#include "Accounts/BasePropertyServer.h"

// What the hidden window's dispatcher hands its messages to: the application
// core. Every call comes on the main thread, never while the program is
// terminating (except endSession, which ends it).
class ApplicationCore
{
public:
    virtual ~ApplicationCore() = default;

    // The quit command: refused while a modal dialog is open; otherwise the
    // windows are hidden, checks aborted, the settings saved and closed, and
    // with terminate the event loop ends.
    virtual void quit(bool terminate) = 0;
    // The session ends (a signal, the session manager): as quit, but nothing
    // refuses it.
    virtual void endSession() = 0;
    // The session manager asks for the state to be kept (a checkpoint, or a
    // logout that may still be cancelled): the settings are saved, the program
    // runs on.
    virtual void saveSettings() = 0;
    // A second start asked for the main window.
    virtual void showMainWindow() = 0;
    // A system-wide hot key (HotKeyAction id 0 to 5).
    virtual void onHotKey(int action) = 0;
    // Account and mail events of objects that still exist.
    virtual void onServerEvent(BasePropertyServer *account, ServerEvent event) = 0;
    // With MailRemoved the core owns the mail from now on.
    virtual void onMailEvent(Mail *mail, MailEvent event) = 0;
};
