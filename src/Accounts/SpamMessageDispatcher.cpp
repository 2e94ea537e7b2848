/*
 * Passes three window messages on to the spam scanners. The session and mail messages name their
 * scanner by serial number, which is looked up on arrival, and a message whose scanner is gone is
 * dropped. The handlers are static and keep no state of their own; once the engine is terminating
 * they do nothing.
 */
#include "Accounts/SpamMessageDispatcher.h"

#include "Accounts/MailList.h"
#include "Accounts/SpamCheckServer.h"
#include "Accounts/SpamScanner.h"
#include "Accounts/Servers.h"
#include "Platform/MainThreadReceiver.h"
#include "Accounts/EngineState.h"

SpamMessageDispatcher::SpamMessageDispatcher(MainThreadReceiver &receiver) : m_receiver(receiver)
{
    receiver.setHandler(WindowMessage::SpamSession, &SpamMessageDispatcher::onSpamSession);
    receiver.setHandler(WindowMessage::SpamLookupDone, &SpamMessageDispatcher::onLookupDone);
    receiver.setHandler(WindowMessage::SpamCheckMail, &SpamMessageDispatcher::onSpamCheckMail);
}

SpamMessageDispatcher::~SpamMessageDispatcher()
{
    m_receiver.removeHandler(WindowMessage::SpamSession);
    m_receiver.removeHandler(WindowMessage::SpamLookupDone);
    m_receiver.removeHandler(WindowMessage::SpamCheckMail);
}

void SpamMessageDispatcher::onSpamSession(quintptr wParam, qintptr lParam)
{
    if (EngineState::isTerminating())
        return;
    // The account may have been freed since its worker posted the message.
    if (SpamScanner *scanner = SpamScanner::find(quint64(lParam)))
        scanner->setSession(wParam == 1);
}

void SpamMessageDispatcher::onLookupDone(quintptr wParam, qintptr lParam)
{
    if (EngineState::isTerminating())
        return;
    // The shift and mask keep bits 16 to 31: an lParam of 0x00030000 gives error 3, whatever the
    // low half holds.
    SpamScanner::onLookupDone(wParam, int((quintptr(lParam) >> 16) & 0xFFFF));
}

void SpamMessageDispatcher::onSpamCheckMail(quintptr wParam, qintptr lParam)
{
    Servers *servers = SpamScanner::getServers();
    if (EngineState::isTerminating() || servers == nullptr)
        return;
    const SpamScanner *scanner = SpamScanner::find(quint64(wParam));
    if (scanner == nullptr)
        return;
    // The mail can be deleted between post and arrival, so the pointer goes to enqueue() only
    // after an account's list is found to contain it.
    auto *mail = reinterpret_cast<Mail *>(lParam);
    const int count = servers->count();
    for (int i = 0; i < count; ++i) {
        // Null when the account lacks the scanner layer, and also when the collection shrank after
        // count() and get() found nothing at this index.
        auto *account = dynamic_cast<SpamCheckServer *>(servers->get(i));
        if (account != nullptr && account->ownsSpamScanner(scanner) && account->getMailList().contains(mail)) {
            account->getSpamScanner()->enqueue(mail, account->getBlockLists());
            return;
        }
    }
}
