/*
 * Ties an account to the scanner created with it and derives from both whether the account is
 * busy. The running flag and the block lists are guarded by the account's lock. The scanner
 * pointer stays the same from constructor to destructor, so some methods read it without that
 * lock.
 */
#include "Accounts/SpamCheckServer.h"

#include "Platform/LockedField.h"
#include "Accounts/SpamScanner.h"

SpamCheckServer::SpamCheckServer(qint32 requestedUniqueId)
    : BasePropertyServer(requestedUniqueId), m_spamScanner(std::make_unique<SpamScanner>(this))
{}

SpamCheckServer::~SpamCheckServer() { m_spamScanner.reset(); }

bool SpamCheckServer::isQueryRunning() const { return readLocked(*this, m_queryRunning); }
void SpamCheckServer::setQueryRunning(bool running) { writeLocked(*this, m_queryRunning, running); }

SpamScanner *SpamCheckServer::getSpamScanner() const
{
    ReadLock guard(*this);
    return m_spamScanner.get();
}

bool SpamCheckServer::isSpamCheckRunning() const
{
    const SpamScanner *scanner = m_spamScanner.get(); // set for the account's whole life
    return scanner != nullptr && scanner->isBusy();
}

// The two states are read one after the other, not under one lock, so the answer is a momentary
// one.
bool SpamCheckServer::isBusy() const { return isQueryRunning() || isSpamCheckRunning(); }

// Compares addresses without looking into the scanner; null belongs to no account.
bool SpamCheckServer::ownsSpamScanner(const SpamScanner *scanner) const
{
    return scanner != nullptr && scanner == m_spamScanner.get();
}

namespace {

BlockLists ownCopy(const BlockLists &lists)
{
    return BlockLists{::ownCopy(lists.zones), ::ownCopy(lists.results), ::ownCopy(lists.options)};
}

} // namespace

void SpamCheckServer::setBlockLists(const BlockLists &lists)
{
    WriteLock guard(*this);
    m_blockLists = ownCopy(lists);
}

BlockLists SpamCheckServer::getBlockLists() const
{
    ReadLock guard(*this);
    return ownCopy(m_blockLists);
}
