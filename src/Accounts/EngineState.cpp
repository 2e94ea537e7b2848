/*
 * Keeps three independent atomics, so any thread may call in without taking a lock.
 */
#include "Accounts/EngineState.h"

#include <atomic>

namespace {

std::atomic<bool> terminating{false};
std::atomic<qint32> queriedMails{0};
std::atomic<qint32> deletedMails{0};

} // namespace

void EngineState::setTerminating() { terminating.store(true); }
bool EngineState::isTerminating() { return terminating.load(); }
void EngineState::countQueriedMail() { queriedMails.fetch_add(1); }
void EngineState::countDeletedMail() { deletedMails.fetch_add(1); }
qint32 EngineState::queriedMailCount() { return queriedMails.load(); }
qint32 EngineState::deletedMailCount() { return deletedMails.load(); }

void EngineState::resetMailCounts()
{
    // Two separate stores: a mail counted between them stays in the queried count but is lost from
    // the deleted one.
    queriedMails.store(0);
    deletedMails.store(0);
}
