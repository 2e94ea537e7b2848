/*
 * Guards a mail's header values with the mail's own lock and manages the id by which events refer
 * to it. The id is reserved at construction, entered in a shared table when first asked for, and
 * taken out again by the destructor. Whether it is in the table is kept in the top bit of the
 * stored number, so that bit must be masked off before the id is used.
 */
#include "Mail/BaseMail.h"

#include "Mail/EventIds.h"
#include "Platform/LockedField.h"

namespace {

// Built at the first call, so a mail constructed during static initialisation still finds the
// table ready.
EventIds<BaseMail> &eventIds()
{
    static EventIds<BaseMail> ids;
    return ids;
}

// Set in the stored id once the id is published; ids never come near it.
constexpr quint64 publishedBit = quint64(1) << 63;

} // namespace

BaseMail::BaseMail(BasePropertyServer *server) : m_server(server), m_eventId(eventIds().reserve()) {}

BaseMail::~BaseMail()
{
    // An id nobody asked for has no entry, so freeing such a mail leaves the table alone.
    const quint64 stored = m_eventId.load(std::memory_order_acquire);
    if (stored & publishedBit)
        eventIds().remove(stored & ~publishedBit);
}

quint64 BaseMail::getEventId() const
{
    // Published at the first ask: the cached mails that no event names (nearly
    // all) keep no entry in the table.
    const quint64 stored = m_eventId.load(std::memory_order_acquire);
    const quint64 id = stored & ~publishedBit;
    if (!(stored & publishedBit)) {
        // The entry goes in before the bit is stored, so a thread that sees the bit can count on
        // the entry being there. Id 5 is then stored as 2^63 + 5 and still returned as 5.
        eventIds().publish(id, const_cast<BaseMail *>(this));
        m_eventId.store(id | publishedBit, std::memory_order_release);
    }
    return id;
}

BaseMail *BaseMail::fromEventId(quint64 id) { return eventIds().find(id); }

BasePropertyServer *BaseMail::getServer() const
{
    return m_server; // never changes after construction
}

int BaseMail::getNumber() const { return readLocked(*this, m_number); }
void BaseMail::setNumber(int number) { writeLocked(*this, m_number, number); }
QString BaseMail::text(Text which) const
{
    ReadLock guard(*this);
    return m_texts.get(which);
}

void BaseMail::setText(Text which, const QString &value)
{
    // Comparing and setting share one write lock, so no other writer can change the text in
    // between.
    WriteLock guard(*this);
    if (!m_texts.equals(which, value)) // the block is built anew on every change
        m_texts.set(which, value);
}

QString BaseMail::getUid() const { return text(Uid); }
void BaseMail::setUid(const QString &uid) { setText(Uid, uid); }
bool BaseMail::hasUid(QStringView uid) const
{
    // Compares within the block, without first making a string as getUid would.
    ReadLock guard(*this);
    return m_texts.equals(Uid, uid);
}
QString BaseMail::getCC() const { return text(CC); }
void BaseMail::setCC(const QString &cc) { setText(CC, cc); }
QString BaseMail::getReplyTo() const { return text(ReplyTo); }
void BaseMail::setReplyTo(const QString &replyTo) { setText(ReplyTo, replyTo); }
QString BaseMail::getFrom() const { return text(From); }
void BaseMail::setFrom(const QString &from) { setText(From, from); }
QString BaseMail::getTo() const { return text(To); }
void BaseMail::setTo(const QString &to) { setText(To, to); }
QString BaseMail::getSubject() const { return text(Subject); }
void BaseMail::setSubject(const QString &subject) { setText(Subject, subject); }
double BaseMail::getDate() const { return readLocked(*this, m_date); }
void BaseMail::setDate(double date) { writeLocked(*this, m_date, date); }
double BaseMail::getReceivedDate() const { return readLocked(*this, m_receivedDate); }
void BaseMail::setReceivedDate(double date) { writeLocked(*this, m_receivedDate, date); }
qint64 BaseMail::getSize() const { return readLocked(*this, m_size); }
void BaseMail::setSize(qint64 size) { writeLocked(*this, m_size, size); }
