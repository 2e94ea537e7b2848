/*
 * Turns messages queued on the main-thread receiver into calls on the application core. The post
 * functions send an event code and an object's event id, not its pointer, and the handlers look
 * the object up again on arrival. Between holdCommands() and releaseCommands(), instance commands
 * and end-session messages are kept and later replayed in order; once windowsReady() has run,
 * requests to show the window no longer wait. The end of the session is put off further while
 * nested event loops are running.
 */
#include "Forms/MessageDispatcher.h"

#include "Accounts/GarbageCollector.h"
#include "Mail/Mail.h"
#include "Forms/ApplicationCore.h"
#include "Services/InstanceController.h"
#include "Forms/Desktop/HotKeyService.h"
#include "Platform/MainThreadReceiver.h"
#include "Platform/NestedLoops.h"
#include "Settings/GlobalSettings.h"

#include <QObject>
#include <QTimer>

#include <utility>

namespace {

// Milliseconds between two checks whether the nested loops have returned; endSessionWaitMs limits
// the whole wait.
constexpr int endSessionRetryMs = 10;

// A removed mail whose event is not delivered still needs its owner.
void collect(Mail *mail)
{
    // The mail is handed over or deleted, so a caller must not use it afterwards.
    GlobalSettings *settings = GlobalSettings::instance;
    if (settings && settings->getGarbageCollector())
        settings->getGarbageCollector()->add(mail);
    else
        delete mail;
}

} // namespace

MessageDispatcher::MessageDispatcher(MainThreadReceiver &receiver, ApplicationCore &core)
    : m_receiver(receiver), m_core(core), m_spam(receiver), m_retries(std::make_unique<QObject>())
{
    // The handlers capture this, so the destructor has to remove each one; a message added here
    // belongs in its list too. The receiver is held by reference and must outlive the dispatcher.
    receiver.setHandler(WindowMessage::InstanceCommand, [this](quintptr w, qintptr l) { onInstanceCommand(w, l); });
    receiver.setHandler(WindowMessage::ServerEvent, [this](quintptr w, qintptr l) { onServerEvent(w, l); });
    receiver.setHandler(WindowMessage::MailEvent, [this](quintptr w, qintptr l) { onMailEvent(w, l); });
    receiver.setHandler(WindowMessage::HotKey, [this](quintptr w, qintptr l) { onHotKey(w, l); });
    receiver.setHandler(WindowMessage::EndSession, [this](quintptr w, qintptr l) { onEndSession(w, l); });
}

MessageDispatcher::~MessageDispatcher()
{
    for (unsigned message : {WindowMessage::InstanceCommand, WindowMessage::ServerEvent, WindowMessage::MailEvent,
                             WindowMessage::HotKey, WindowMessage::EndSession})
        m_receiver.removeHandler(message);
}

// True means only that the event was queued; it is still dropped if the account is gone or the
// program is terminating on arrival.
bool MessageDispatcher::postServerEvent(BasePropertyServer *account, ::ServerEvent event)
{
    MainThreadReceiver *receiver = MainThreadReceiver::instance();
    if (GlobalSettings::isTerminating() || !receiver || !account)
        return false;
    receiver->postMessage(WindowMessage::ServerEvent, static_cast<quintptr>(event),
                          static_cast<qintptr>(account->getEventId()));
    return true;
}

// When a MailRemoved event cannot be queued, the mail goes to collect() and the caller must not
// touch it again. For other events a false result leaves the mail alone.
bool MessageDispatcher::postMailEvent(Mail *mail, ::MailEvent event)
{
    if (!mail)
        return false;
    MainThreadReceiver *receiver = MainThreadReceiver::instance();
    if (GlobalSettings::isTerminating() || !receiver) {
        if (event == ::MailEvent::MailRemoved)
            collect(mail);
        return false;
    }
    receiver->postMessage(WindowMessage::MailEvent, static_cast<quintptr>(event),
                          static_cast<qintptr>(mail->getEventId()));
    return true;
}

// onQuit runs at most once, when the first quitting command is held, and not when the commands are
// released.
void MessageDispatcher::holdCommands(std::function<void()> onQuit)
{
    m_holding = true;
    m_onHeldQuit = std::move(onQuit);
}

void MessageDispatcher::windowsReady()
{
    m_windowsReady = true;
    std::vector<HeldCommand> rest;
    bool show = false;
    // All held show requests become one call. Two show requests and an end-session message with
    // wParam 0 lead to one showMainWindow(), and only the end-session message stays held. If a
    // quit is held, the show requests are dropped.
    for (const HeldCommand &command : m_held) {
        if (command.message == WindowMessage::InstanceCommand && command.lParam != InstanceController::Quit)
            show = true;
        else
            rest.push_back(command);
    }
    m_held = std::move(rest);
    if (show && !m_quitHeld)
        m_core.showMainWindow();
}

void MessageDispatcher::releaseCommands()
{
    // Cleared before the replay; otherwise hold() would take the same commands back into the
    // queue.
    m_holding = false;
    m_onHeldQuit = nullptr;
    // Emptied before the handlers run, so the loop walks a list that nothing they call can change.
    const std::vector<HeldCommand> held = std::exchange(m_held, {});
    for (const HeldCommand &command : held) {
        // hold() is called for just two kinds of message, so whatever is not an instance command
        // is an end-session message.
        if (command.message == WindowMessage::InstanceCommand)
            onInstanceCommand(command.wParam, command.lParam);
        else
            onEndSession(command.wParam, command.lParam);
    }
}

// Returns true when the message has been queued, and the caller must then do nothing more with it.
// quits marks a message that will end the program.
bool MessageDispatcher::hold(unsigned message, quintptr wParam, qintptr lParam, bool quits)
{
    if (!m_holding)
        return false;
    m_held.push_back({message, wParam, lParam});
    if (quits && !m_quitHeld) {
        m_quitHeld = true;
        if (m_onHeldQuit)
            m_onHeldQuit();
    }
    return true;
}

void MessageDispatcher::onInstanceCommand(quintptr wParam, qintptr lParam)
{
    // The windows need no loaded mails to be shown.
    const bool servedNow = m_holding && m_windowsReady && lParam != InstanceController::Quit;
    // A request to show the window is finished here either way: with a quit already held it is
    // dropped, not queued.
    if (servedNow) {
        if (!m_quitHeld && !GlobalSettings::isTerminating())
            m_core.showMainWindow();
        return;
    }
    if (hold(WindowMessage::InstanceCommand, wParam, lParam, lParam == InstanceController::Quit))
        return;
    if (GlobalSettings::isTerminating())
        return;
    if (lParam == InstanceController::Quit)
        m_core.quit(true);
    else
        m_core.showMainWindow();
}

void MessageDispatcher::onServerEvent(quintptr wParam, qintptr lParam)
{
    if (GlobalSettings::isTerminating())
        return;
    // An account freed since the post has no id any more, whatever its address.
    BasePropertyServer *account = BasePropertyServer::fromEventId(static_cast<quint64>(lParam));
    if (account)
        m_core.onServerEvent(account, static_cast<::ServerEvent>(wParam));
}

void MessageDispatcher::onMailEvent(quintptr wParam, qintptr lParam)
{
    // The cast relies on the ids sent with MailEvent belonging to Mail objects, which is all
    // postMailEvent() accepts.
    auto *mail = static_cast<Mail *>(BaseMail::fromEventId(static_cast<quint64>(lParam)));
    if (!mail)
        return;
    const auto event = static_cast<::MailEvent>(wParam);
    // Tested after the lookup, unlike in onServerEvent(): a removed mail still has to reach
    // collect() during termination, or nothing here would free it.
    if (GlobalSettings::isTerminating()) {
        if (event == ::MailEvent::MailRemoved)
            collect(mail);
        return;
    }
    m_core.onMailEvent(mail, event);
}

void MessageDispatcher::routeHotKeys(HotKeyService &hotKeys, MainThreadReceiver &receiver)
{
    // The key is posted and not handled on the spot, so the core acts on it only after the hot key
    // callback has returned. The lambda keeps a reference, so the receiver must outlive the
    // handler.
    hotKeys.setHandler(
        [&receiver](int id) { receiver.postMessage(WindowMessage::HotKey, static_cast<quintptr>(id), 0); });
}

void MessageDispatcher::onHotKey(quintptr wParam, qintptr)
{
    // The id arrives unsigned, so this one test also refuses negative ids: -1 becomes a huge
    // value.
    if (wParam < hotKeyCount)
        m_core.onHotKey(static_cast<int>(wParam));
}

void MessageDispatcher::onEndSession(quintptr wParam, qintptr lParam)
{
    // A nonzero wParam means the session really ends and counts as a quit; zero only saves the
    // settings.
    if (hold(WindowMessage::EndSession, wParam, lParam, wParam != 0))
        return;
    if (wParam != 0)
        endSessionOnceLoopsReturned(wParam, lParam);
    else
        m_core.saveSettings();
}

// The code below a nested loop still uses the accounts and windows the
// shut-down frees, so the shut-down waits for it to return. A loop that does
// not end in time is ended with every other by the shut-down's own exit.
void MessageDispatcher::endSessionOnceLoopsReturned(quintptr wParam, qintptr lParam)
{
    if (NestedLoops::depth() > 0) {
        // Started on the first attempt only, so that all retries share one time limit.
        if (!m_endingSince.isValid())
            m_endingSince.start();
        if (!m_endingSince.hasExpired(endSessionWaitMs)) {
            NestedLoops::endAll();
            // Returning lets the nested loops unwind; waiting here would keep them on the stack.
            // m_retries is the timer's context object, so a pending retry is dropped when the
            // dispatcher is destroyed.
            QTimer::singleShot(endSessionRetryMs, m_retries.get(),
                               [this, wParam, lParam] { endSessionOnceLoopsReturned(wParam, lParam); });
            return;
        }
    }
    // Reached with no nested loop left or with the time limit used up.
    m_core.endSession();
}
