#pragma once

#include <QtGlobal>

// The program-wide state that the checking engine keeps on every thread: the
// quit flag and the counts of fetched and deleted mails. The settings object
// resets the counts when it is made and shows them.
namespace EngineState {

// Set once when the program quits, never cleared.
void setTerminating();
bool isTerminating();

void countQueriedMail();
void countDeletedMail();
qint32 queriedMailCount();
qint32 deletedMailCount();
void resetMailCounts();

} // namespace EngineState
