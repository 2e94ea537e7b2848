#pragma once

#include "Accounts/BasePropertyServer.h"
#include "Accounts/CheckOptions.h"

#include <memory>

class SpamScanner;

// The layer of an account that owns its block-list scanner and knows whether
// the account is busy: a check is running, or its scanner is still working
// after the check has ended.
class SpamCheckServer : public BasePropertyServer
{
public:
    explicit SpamCheckServer(qint32 requestedUniqueId);
    // The scanner goes first: it cancels its look-ups while the mails still exist.
    ~SpamCheckServer() override;

    bool isQueryRunning() const;
    void setQueryRunning(bool running);
    SpamScanner *getSpamScanner() const;
    // The scanner's session is open or one of its look-ups runs; the account's
    // lock is not held while the scanner is asked.
    bool isSpamCheckRunning() const;
    // A check is running, or the scanner is busy.
    bool isBusy() const;
    bool ownsSpamScanner(const SpamScanner *scanner) const;
    // The block lists of the latest check asked for; the scanner takes them
    // with each mail it is handed.
    void setBlockLists(const BlockLists &lists);
    BlockLists getBlockLists() const;

private:
    std::unique_ptr<SpamScanner> m_spamScanner;
    bool m_queryRunning = false;
    BlockLists m_blockLists;
};
