#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class BasePropertyServer;

// Mail caches and settings written with the program's own code, for the tests
// and benchmarks that start from them. Each throws std::runtime_error when a
// file cannot be written.
namespace CacheTree {

// One cached mail as the cache stores it.
struct CachedMail
{
    QString uid;
    QByteArray message;
    double receivedDate = 0;
    qint64 size = -1; // the size the server gave; -1 for the message's own
    int number = 0;   // the server's message number; 0 leaves it unset
    bool read = false;
};

// The mail written into the account's folder of the data folder by the cache itself.
void writeMail(const QString &dataFolder, BasePropertyServer &account, const CachedMail &cached);

// The settings and the cache of a program start, under $XDG_CONFIG_HOME and
// $XDG_DATA_HOME: accountCount IMAP accounts checked by hand only (nothing
// connects), each holding the mails mail(0) … mail(mailCount - 1). The first
// account's files are written by the cache; the others get copies, as a file
// names neither its account nor its folder.
void writeStartup(int accountCount, int mailCount, const std::function<CachedMail(int index)> &mail);

} // namespace CacheTree
