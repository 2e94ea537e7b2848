#pragma once

#include <QString>

#include <vector>

class GarbageCollector;
class Mail;

// Writes the marks of mails (changed on the main thread beforehand) to the mail
// cache on a thread of its own, so the window never waits for the disk.
namespace MailFlagWriter {

// Registers the preview's user at the collector before it returns, so none of
// the mails can be freed until the thread has written the last one and left
// again; a null collector holds nothing. The thread is started even for no mails.
void start(std::vector<Mail *> mails, const QString &threadName, GarbageCollector *collector);

} // namespace MailFlagWriter
