/*
 * Brings a swapped-out text back through ensureLoaded() before handing out a reference to the
 * source, header or body, and reads and writes the cache marks under the mail's lock.
 */
#include "Data/ProcessableMail.h"

#include "Data/LockedField.h"

ProcessableMail::ProcessableMail(BasePropertyServer *server) : BaseMail(server) {}

ByteLines &ProcessableMail::getSource()
{
    ensureLoaded();
    return m_source;
}

ByteLines &ProcessableMail::getHeader()
{
    ensureLoaded();
    return m_header;
}

Lines &ProcessableMail::getBody()
{
    ensureLoaded();
    return m_body;
}

bool ProcessableMail::isStored() const { return readLocked(*this, m_stored); }
void ProcessableMail::setStored(bool stored) { writeLocked(*this, m_stored, stored); }
bool ProcessableMail::isSwappedOut() const { return readLocked(*this, m_swappedOut); }
