#pragma once

#include "Forms/ApplicationCore.h"

#include <functional>

class MessagePoster;

// The program's core until the windows come: it connects the accounts to the
// hidden window and runs the quit command and the end of the session. The
// main window, tray, hot keys and new-mail handling hook in through the
// handlers below.
class ShellCore : public ApplicationCore
{
public:
    // Hands the event closures to every account and the hidden window to the
    // spam scanner. Main thread, after the settings are loaded.
    void start(MessagePoster &hiddenWindow);

    void quit(bool terminate) override;
    void endSession() override;
    void saveSettings() override;
    void showMainWindow() override;
    void onHotKey(int action) override;
    void onServerEvent(BasePropertyServer *account, ServerEvent event) override;
    void onMailEvent(Mail *mail, MailEvent event) override;

    std::function<void()> mainWindowHandler;
    std::function<void(int action)> hotKeyHandler;
    std::function<void(BasePropertyServer *, ServerEvent)> serverEventHandler;
    std::function<void(Mail *, MailEvent)> mailChangedHandler;
    // Ends the event loop; QCoreApplication::exit by default.
    std::function<void()> terminateHandler;
    // Runs on the way out before any window closes or anything is saved: the
    // tick and the checks stop, and every worker thread is ended and joined.
    std::function<void()> stopHandler;

private:
    void shutDown(bool terminate);
};
