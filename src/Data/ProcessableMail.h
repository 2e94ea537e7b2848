#pragma once

#include "Data/BaseMail.h"
#include "Data/Lines.h"

// The message text of a mail (raw source and header lines as bytes, decoded
// body lines as text) and its cache state. A stored mail's text may be dropped from memory (swapped out);
// every text accessor reads it back first through ensureLoaded().
class ProcessableMail : public BaseMail
{
public:
    explicit ProcessableMail(BasePropertyServer *server);

    // The owned line lists themselves (they lock themselves), text read back first.
    ByteLines &getSource();
    ByteLines &getHeader();
    Lines &getBody();

    // The cache file holds the message's current source.
    bool isStored() const;
    void setStored(bool stored);
    // The text has been dropped and is read back on the next text access.
    bool isSwappedOut() const;

    // Reads a swapped-out mail back from the cache.
    virtual void ensureLoaded() = 0;

protected:
    // Guarded by the mail's lock.
    bool m_stored = false;
    bool m_reloading = false;
    bool m_swappedOut = false;

    ByteLines m_source;
    ByteLines m_header;
    Lines m_body;
};
