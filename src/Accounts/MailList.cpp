/*
 * Keeps an account's mails in order, with a hash index from unique id to mail. List and index
 * change together under the write lock: append extends the index, while removeWhere, which does
 * the work of clear, removeDeleted and removeUnnumbered, filters the list and rebuilds it. Events
 * go out after the lock is released, through the owner's deliver when there is an owner and by a
 * direct call otherwise.
 */
#include "Accounts/MailList.h"
#include "Accounts/BasePropertyServer.h"

#include "Platform/Synchelper.h"

#include <QHashFunctions>

namespace {
constexpr std::size_t initialCapacity = 10;
// Must be a power of two: doubling keeps the size one, and probes wrap by masking with size - 1.
constexpr std::size_t smallestIndex = 16;

// Seeded per process as QHash is: a server cannot pick ids that all collide.
std::size_t hashOf(QStringView uid) { return qHash(uid, QHashSeed::globalSeed()); }
} // namespace

MailList::MailList(BasePropertyServer *owner) : m_owner(owner) { m_items.reserve(initialCapacity); }

MailList::~MailList()
{
    for (Mail *mail : m_items)
        delete mail;
}

Mail *MailList::createMail() const { return new Mail(m_owner); }

void MailList::append(Mail *mail)
{
    WriteLock guard(*this);
    // A null mail takes a place in the list but is not indexed; the next removal pass drops it
    // uncounted.
    m_items.push_back(mail);
    if (mail) {
        indexLocked(mail);
        mail->setListed();
        mail->setNew(true); // list, then mail: the one lock order
    }
}

Mail *MailList::findLocked(QStringView uid) const
{
    if (m_byUid.empty())
        return nullptr;
    const std::size_t mask = m_byUid.size() - 1;
    // An empty slot ends the search, and a table at most half full has one.
    for (std::size_t slot = hashOf(uid) & mask; Mail *mail = m_byUid[slot]; slot = (slot + 1) & mask) {
        if (mail->hasUid(uid))
            return mail;
    }
    return nullptr;
}

void MailList::resetIndexLocked(std::size_t mails)
{
    std::size_t size = smallestIndex;
    while (size < 2 * mails)
        size *= 2;
    m_byUid.assign(size, nullptr);
    m_indexed = 0;
}

void MailList::indexLocked(Mail *mail)
{
    const QString uid = mail->getUid();
    // A later mail with the same id stays listed but unindexed; it can be found once the earlier
    // one leaves and the index is rebuilt.
    if (findLocked(uid))
        return;
    // With 16 slots, the ninth id needs 18, so the table grows to 32. append has already put the
    // mail in m_items, so the loop skips it and it is entered below.
    if (2 * (m_indexed + 1) > m_byUid.size()) {
        // Grown by indexing the listed mails again, in list order.
        resetIndexLocked(m_indexed + 1);
        for (Mail *listed : m_items) {
            if (listed && listed != mail)
                indexLocked(listed);
        }
    }
    const std::size_t mask = m_byUid.size() - 1;
    std::size_t slot = hashOf(uid) & mask;
    while (m_byUid[slot])
        slot = (slot + 1) & mask;
    m_byUid[slot] = mail;
    ++m_indexed;
}

int MailList::count() const
{
    ReadLock guard(*this);
    return static_cast<int>(m_items.size());
}

Mail *MailList::get(unsigned index) const
{
    ReadLock guard(*this);
    return index < m_items.size() ? m_items[index] : nullptr;
}

Mail *MailList::findByUid(const QString &uid) const
{
    ReadLock guard(*this);
    return findLocked(uid);
}

bool MailList::contains(const Mail *mail) const
{
    ReadLock guard(*this);
    for (const Mail *item : m_items) {
        // Compares addresses only and never looks into the mail.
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
        // Copied so the call needs no lock; the event keeps this handler even if another is set
        // before delivery.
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
            if (drop(mail))
                removed.push_back(mail);
            else
                kept.push_back(mail);
        }
        m_items.swap(kept);
        if (!removed.empty()) {
            // Rebuilt rather than edited: emptying a single slot could cut a probe run and hide
            // the mails behind it.
            resetIndexLocked(m_items.size());
            for (Mail *mail : m_items)
                indexLocked(mail);
        }
    }

    for (Mail *mail : removed) {
        // Read afresh for each mail, so a handler changed meanwhile applies to the remaining ones.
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
    // Copies the pointers, not the mails; a mail appended later is not visited by resetNumbers or
    // swapOut.
    return m_items;
}

void MailList::resetNumbers()
{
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
