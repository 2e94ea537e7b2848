/*
 * Holds an account's mails in order, with an index by uid, and reports changes and removals to a
 * handler. The list owns its mails until they are removed; a removed mail goes to the handler, or
 * is deleted when none is set. Handlers are called after the list's lock is released, through the
 * owner's deliver() if there is an owner, so they may call the list again.
 */
#include "Data/MailList.h"
#include "Data/Server/BasePropertyServer.h"

#include "Helper/Synchelper.h"

namespace {
constexpr std::size_t initialCapacity = 10;
}

MailList::MailList(BasePropertyServer *owner) : m_owner(owner)
{
    m_items.reserve(initialCapacity);
}

MailList::~MailList()
{
    for (Mail *mail : m_items)
        delete mail;
}

Mail *MailList::createMail() const
{
    // Not in the list yet: the caller must append the mail or delete it.
    return new Mail(m_owner);
}

void MailList::append(Mail *mail)
{
    WriteLock guard(*this);
    m_items.push_back(mail);
    if (mail) {
        indexLocked(mail);
        mail->setNew(true); // list, then mail: the one lock order
    }
}

void MailList::indexLocked(Mail *mail)
{
    const QString uid = mail->getUid();
    // The first mail of a uid wins. The uid is read only here, so it must be set before the mail
    // is appended.
    if (!m_byUid.contains(uid))
        m_byUid.insert(uid, mail);
}

int MailList::count() const
{
    ReadLock guard(*this);
    return static_cast<int>(m_items.size());
}

Mail *MailList::get(unsigned index) const
{
    ReadLock guard(*this);
    // A negative number passed as index turns into a huge one and yields null.
    return index < m_items.size() ? m_items[index] : nullptr;
}

Mail *MailList::findByUid(const QString &uid) const
{
    ReadLock guard(*this);
    return m_byUid.value(uid, nullptr);
}

bool MailList::contains(const Mail *mail) const
{
    ReadLock guard(*this);
    for (const Mail *item : m_items) {
        // Compares addresses only, so the pointer may belong to a mail that is already freed.
        if (item == mail)
            return true;
    }
    return false;
}

void MailList::setEventHandler(MailEventHandler handler)
{
    WriteLock guard(*this);
    m_eventHandler = std::move(handler);
}

void MailList::notifyChanged(Mail *mail)
{
    MailEventHandler handler;
    {
        ReadLock guard(*this);
        handler = m_eventHandler;
    }
    if (!handler)
        return;
    if (m_owner)
        m_owner->deliver([handler, mail] { handler(mail, MailEvent::MailChanged); });
    else
        handler(mail, MailEvent::MailChanged);
}

void MailList::clear()
{
    removeWhere([](Mail *) { return true; });
}

void MailList::removeDeleted()
{
    removeWhere([](Mail *mail) { return mail->getState() == MailState::Deleted; });
}

int MailList::removeUnnumbered()
{
    return removeWhere([](Mail *mail) { return mail->getNumber() == -1; });
}

int MailList::removeWhere(const std::function<bool(Mail *)> &drop)
{
    std::vector<Mail *> removed;
    {
        WriteLock guard(*this);
        std::vector<Mail *> kept;
        kept.reserve(initialCapacity);
        for (Mail *mail : m_items) {
            if (!mail)
                continue;
            // Runs under the write lock, so the test must not call back into this list.
            if (drop(mail))
                removed.push_back(mail);
            else
                kept.push_back(mail);
        }
        m_items.swap(kept);
        if (!removed.empty()) {
            // Rebuilt rather than erased by key: if two mails share a uid and the indexed one
            // goes, the other must take its place.
            m_byUid.clear();
            m_byUid.reserve(qsizetype(m_items.size()));
            for (Mail *mail : m_items)
                indexLocked(mail);
        }
    }

    for (Mail *mail : removed) {
        MailEventHandler handler;
        {
            ReadLock guard(*this);
            handler = m_eventHandler;
        }
        if (!handler)
            delete mail;
        else if (m_owner)
            m_owner->deliver([handler, mail] { handler(mail, MailEvent::MailRemoved); });
        else
            handler(mail, MailEvent::MailRemoved);
    }
    return static_cast<int>(removed.size());
}

std::vector<Mail *> MailList::snapshot() const
{
    ReadLock guard(*this);
    return m_items;
}

void MailList::resetNumbers()
{
    // The mails are called without the list's lock held, so they must stay alive until the loop
    // ends.
    for (Mail *mail : snapshot()) {
        if (mail)
            mail->setNumber(-1);
    }
}

void MailList::swapOut()
{
    for (Mail *mail : snapshot()) {
        if (mail)
            mail->swapOut();
    }
}
