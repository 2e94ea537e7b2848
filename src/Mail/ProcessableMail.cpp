/*
 * Hands out the parts of a mail's text, creating their holder on first use. The source, header and
 * body getters call ensureLoaded first.
 */
#include "Mail/ProcessableMail.h"

#include "Platform/LockedField.h"

ProcessableMail::ProcessableMail(BasePropertyServer *server) : BaseMail(server) {}

MailText &ProcessableMail::text()
{
    // The lock covers the check and the creation, so two threads cannot both create the holder; it
    // is released before the caller uses the reference.
    WriteLock guard(*this);
    if (!m_text)
        m_text = std::make_unique<MailText>();
    return *m_text;
}

ByteLines &ProcessableMail::getSource()
{
    ensureLoaded();
    return text().source;
}

ByteLines &ProcessableMail::getHeader()
{
    ensureLoaded();
    return text().header;
}

Lines &ProcessableMail::getBody()
{
    ensureLoaded();
    return text().body;
}

bool ProcessableMail::isStored() const { return readLocked(*this, m_stored); }
void ProcessableMail::setStored(bool stored) { writeLocked(*this, m_stored, stored); }
bool ProcessableMail::isSwappedOut() const { return readLocked(*this, m_swappedOut); }
void ProcessableMail::setListed() { writeLocked(*this, m_listed, true); }
