#pragma once

#include "Mail/BaseMail.h"
#include "Mail/MailText.h"

#include <memory>

// The message text of a mail (raw source and header lines as bytes, decoded
// body lines as text) and its cache state. A stored mail's text may be dropped from memory (swapped out);
// every text accessor reads it back first through ensureLoaded(). When that
// fails the parts stay empty: a caller that must tell an empty mail from an
// unreadable one asks ensureLoaded() itself.
//
// The text parts live in a block created on first use. Other threads may hold
// references to the parts, so the block stays until the mail is freed and a
// swap-out only empties it; only the thread that made the mail, before any
// other can know it, may free the block (Mail::swapOutUnshared, the cache
// load). A listed mail always keeps it.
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

    // Reads a swapped-out mail back from the cache; while another thread does,
    // waits for it (holding no lock). False when the text could not be read
    // back: the mail stays swapped out and the next access tries again.
    // Never called with the mail's lock held.
    virtual bool ensureLoaded() = 0;

    // Called by the list the mail joins; from then on the text block is kept.
    void setListed();

protected:
    // The text block, made when missing. Takes the mail's lock.
    MailText &text();

    // Guarded by the mail's lock.
    bool m_stored = false;
    bool m_reloading = false;
    bool m_swappedOut = false;
    bool m_listed = false;
    std::unique_ptr<MailText> m_text;
};
