/*
 * Keeps the header facts of one message behind the mail's own lock and gives the mail an event id
 * for its lifetime. The field accessors each take the lock for a single read or write, so one call
 * is consistent, but two calls in a row may straddle another thread's change. The constructor
 * enters the mail in one process-wide table and the destructor takes it out, so a queued event can
 * look the mail up by number instead of holding an address.
 */
#include "Data/BaseMail.h"

#include "Data/EventIds.h"
#include "Data/LockedField.h"

namespace {

EventIds<BaseMail> &eventIds()
{
    // Built on first use, so the table exists before the first mail is entered, whatever the order
    // of static initialization.
    static EventIds<BaseMail> ids;
    return ids;
}

} // namespace

BaseMail::BaseMail(BasePropertyServer *server) : m_server(server), m_eventId(eventIds().add(this)) {}

BaseMail::~BaseMail()
{
    // Derived parts are already destroyed here while the id still resolves, so lookups and
    // deletions must not overlap.
    eventIds().remove(m_eventId);
}

BaseMail *BaseMail::fromEventId(quint64 id)
{
    return eventIds().find(id);
}

BasePropertyServer *BaseMail::getServer() const
{
    return m_server; // never changes after construction
}

int BaseMail::getNumber() const { return readLocked(*this, m_number); }
void BaseMail::setNumber(int number) { writeLocked(*this, m_number, number); }
QString BaseMail::getUid() const { return readLocked(*this, m_uid); }
void BaseMail::setUid(const QString &uid) { writeLocked(*this, m_uid, uid); }
QString BaseMail::getCC() const { return readLocked(*this, m_cc); }
void BaseMail::setCC(const QString &cc) { writeLocked(*this, m_cc, cc); }
QString BaseMail::getReplyTo() const { return readLocked(*this, m_replyTo); }
void BaseMail::setReplyTo(const QString &replyTo) { writeLocked(*this, m_replyTo, replyTo); }
QString BaseMail::getFrom() const { return readLocked(*this, m_from); }
void BaseMail::setFrom(const QString &from) { writeLocked(*this, m_from, from); }
QString BaseMail::getTo() const { return readLocked(*this, m_to); }
void BaseMail::setTo(const QString &to) { writeLocked(*this, m_to, to); }
QString BaseMail::getSubject() const { return readLocked(*this, m_subject); }
void BaseMail::setSubject(const QString &subject) { writeLocked(*this, m_subject, subject); }
double BaseMail::getDate() const { return readLocked(*this, m_date); }
void BaseMail::setDate(double date) { writeLocked(*this, m_date, date); }
double BaseMail::getReceivedDate() const { return readLocked(*this, m_receivedDate); }
void BaseMail::setReceivedDate(double date) { writeLocked(*this, m_receivedDate, date); }
qint64 BaseMail::getSize() const { return readLocked(*this, m_size); }
void BaseMail::setSize(qint64 size) { writeLocked(*this, m_size, size); }
