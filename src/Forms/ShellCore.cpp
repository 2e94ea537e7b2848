/*
 * Forwards account, mail and hot key events to optional handlers, dropping them while no handler
 * is set, and carries out the one shutdown of the program. Both ways out, quit() and endSession(),
 * meet in shutDown(), whose global terminating flag lets it run once and blocks later saves.
 */
#include "Forms/ShellCore.h"

#include "Accounts/GarbageCollector.h"
#include "Mail/Mail.h"
#include "Accounts/BaseServer.h"
#include "Accounts/SpamScanner.h"
#include "Accounts/Servers.h"
#include "Forms/MessageDispatcher.h"
#include "Forms/Sections.h"
#include "Settings/GlobalSettings.h"
#include "Settings/UiHooks.h"

#include <QApplication>
#include <QCoreApplication>

void ShellCore::start(MessagePoster &hiddenWindow)
{
    // Comes before the early return, so the spam scanner knows its window even when no settings
    // are loaded.
    SpamScanner::setWindow(&hiddenWindow);
    GlobalSettings *settings = GlobalSettings::instance;
    if (!settings || !settings->getServers())
        return;
    SpamScanner::setServers(settings->getServers());
    settings->getServers()->setCallbacks(&MessageDispatcher::postServerEvent, &MessageDispatcher::postMailEvent);
}

// With terminate false everything is stopped, saved and closed, but the event loop keeps running.
void ShellCore::quit(bool terminate)
{
    // A modal dialog waits for its answer: the quit is refused.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) && QApplication::activeModalWidget())
        return;
    shutDown(terminate);
}

// Skips the modal dialog check of quit(), so an open dialog doesn't hold up the end of the
// session.
void ShellCore::endSession() { shutDown(true); }

void ShellCore::saveSettings()
{
    GlobalSettings *settings = GlobalSettings::instance;
    if (settings && !GlobalSettings::isTerminating())
        settings->save();
}

void ShellCore::shutDown(bool terminate)
{
    // A later call does nothing, even if it asks to terminate and the first one didn't.
    if (GlobalSettings::isTerminating())
        return;
    GlobalSettings *settings = GlobalSettings::instance;
    if (settings && settings->getServers()) {
        Servers *servers = settings->getServers();
        for (int i = 0; i < servers->count(); ++i) {
            // Entries that aren't a BaseServer give null here and are passed over.
            auto *account = dynamic_cast<BaseServer *>(servers->get(i));
            if (account && account->isBusy())
                account->abortQuery(false);
        }
    }
    // Set before the handlers run, so a quit or save they cause returns at once instead of
    // starting a second shutdown.
    GlobalSettings::setTerminating();
    // Nothing may still use the accounts, mails or windows that go below.
    if (stopHandler)
        stopHandler();
    Sections::ui().hideAll();
    if (settings)
        settings->saveAndClose();
    if (!terminate)
        return;
    if (terminateHandler)
        terminateHandler();
    else
        QCoreApplication::exit(0); // every loop, whatever window would refuse to close
}

void ShellCore::showMainWindow()
{
    if (mainWindowHandler)
        mainWindowHandler();
}

void ShellCore::onHotKey(int action)
{
    if (hotKeyHandler)
        hotKeyHandler(action);
}

void ShellCore::onServerEvent(BasePropertyServer *account, ServerEvent event)
{
    if (serverEventHandler)
        serverEventHandler(account, event);
}

// A removed mail is handed over for good: it goes to the collector or is deleted here, and the
// caller must not use it afterwards.
void ShellCore::onMailEvent(Mail *mail, MailEvent event)
{
    if (event == MailEvent::MailRemoved) {
        // Views may still hold the mail until the collector frees it.
        GlobalSettings *settings = GlobalSettings::instance;
        if (settings && settings->getGarbageCollector())
            settings->getGarbageCollector()->add(mail);
        else
            delete mail;
        // mailChangedHandler therefore never sees MailRemoved.
        return;
    }
    if (mailChangedHandler)
        mailChangedHandler(mail, event);
}
