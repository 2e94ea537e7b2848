#pragma once

#include "Platform/ThreadRegistry.h"

#include <QString>

// Thread names for the debugger (the system's thread name) and for crash reports
// (our own registry, which keeps the whole name).
namespace ThreadNames {

// Names the calling thread and registers the name under its id.
void nameCurrentThread(const QString &name);

// The registered name of a thread, or an empty string.
QString nameOf(ThreadRegistry::ThreadId id);

// The calling thread's registered name as UTF-8 (cut to 63 bytes at a character
// boundary), or an empty string: a thread-local copy that a signal handler may read.
const char *currentNameForCrashReport();

// The system's name for threads is limited to 15 bytes; cut at a character boundary.
QByteArray systemName(const QString &name);

} // namespace ThreadNames
