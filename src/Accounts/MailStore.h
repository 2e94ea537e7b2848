#pragma once

#include "Mail/CacheWriter.h"
#include "Mail/MailCache.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class BasePropertyServer;
class Mail;
class Servers;

// The mail cache files: one folder per account under the data folder, named by
// the account's unique id, one file per message named from its unique id
// (MailFileName), in the layout of MailFile. The files let the model drop the
// text of stored mails and let start-up rebuild every account's mail list.
//
// Every function but the folder ones takes the data folder first. An empty data
// folder means there is no cache: nothing is written and nothing is found.
// Files are replaced atomically (temporary file, then rename), so a reader never
// sees half a file; writes of the cache are serialised among themselves so that
// a flag update never lands in a file that a save is about to replace.
namespace MailStore {

// Whether this is a portable edition (the settings live next to the
// executable): handed in at start-up, before the first getDataFolder.
void setPortable(bool portable);
// The data folder with a trailing '/', computed at the first call and kept for
// the life of the process; "" when it cannot be created.
QString getDataFolder();
// Replaces what getDataFolder gives; an empty folder computes it again.
void setDataFolderForTesting(const QString &folder);
// Computes the data folder (portable: the folder of the executable, otherwise
// getAppDataFolder) and deletes an old "velmorant.img" in it.
QString initDataFolder();
// $XDG_DATA_HOME/Kestrovan/Velmorant, created with mode 0700 when missing; ""
// when it cannot be made.
QString getAppDataFolder();

QString joinPath(const QString &folder, const QString &name);
// The account's folder; "" without a data folder or an account.
QString getServerFolder(const QString &dataFolder, const BasePropertyServer *account);
// The mail's file, always inside its account's folder; "" when the mail has no
// account, no unique id, or an id too long for a file name.
QString getFilePath(const QString &dataFolder, const Mail *mail);

// Writes the mail's file and marks the mail stored. False, and the mail stays
// unstored and keeps its text, when the file cannot be written (no file name,
// a line longer than the file may hold, a failing folder or disk); a failing
// folder or disk is told to the CacheWriteReport open on this thread.
bool save(const QString &dataFolder, Mail *mail);
// save on the writer's thread for the SaveBatch open on this thread, which
// marks the mail stored once the file is in place. False when the mail has no
// file name: nothing is queued. A deletion of the file before the save runs
// cancels it; it then counts as done (the file stays deleted).
bool queueSave(const QString &dataFolder, Mail *mail, CacheWriter &writer);
// Marks the mail stored, reads the file into its fields and source lines and
// parses it. A file that cannot be opened gives true and no text; a damaged
// one (cut short, another id's file, wrong check value) is deleted and gives
// false with the source lines empty and the other fields as they were.
bool load(const QString &dataFolder, const QString &path, Mail *mail);
// load of the mail's own file; false for no mail.
bool loadMail(const QString &dataFolder, Mail *mail);
// Rewrites the new, read and spam words of the mail's file in place when the
// file holds other marks (Mail::marksInFile); a file that holds them already
// is not touched. True for a mail that is not stored (the next save writes
// them) or whose file cannot be opened; a failed write is told to the
// CacheWriteReport open on this thread.
bool updateFlags(const QString &dataFolder, Mail *mail);
// True for a mail without a file name; otherwise whether the file was deleted
// (or, never written yet, will not be). Saves of the mail still queued with a
// writer are cancelled: none of them brings the file back.
bool deleteFile(const QString &dataFolder, Mail *mail);
// At start-up: fills every account's mail list from its folder (each file
// checked whole as load checks it, but only the lines that give the mail's
// fields deciphered and parsed (MailFileHeader); the mail swapped out at once
// and its body read back when shown; appended in file-name order), and sets the
// account's last query time to the newest file's and its mailbox size to the
// sum of the sizes. The files are loaded on a thread per core; an account's
// list fills in at once when all its files are loaded, on whichever of these
// threads loaded the last of them, and every account is done on return. With
// a stop flag, a load that finds it set ends before the next mail and gives
// false: the accounts not yet filled stay empty and the files stay as they are.
// An exception while an account loads (an allocation failing) fails that
// account alone (LoadedAccount::failure); the others load on.
bool loadAll(const QString &dataFolder, Servers &accounts, const std::atomic<bool> *stop = nullptr);

// One account's cached mails, loaded and not yet in its list.
struct LoadedAccount
{
    LoadedAccount();
    ~LoadedAccount(); // frees the mails not filled in
    LoadedAccount(LoadedAccount &&) noexcept;
    LoadedAccount &operator=(LoadedAccount &&) noexcept;

    // Compared only: the list may have lost the account meanwhile (see
    // BasePropertyServer::fromEventId).
    BasePropertyServer *account = nullptr;
    quint64 accountEventId = 0;
    // False for an account without cache files: fill then leaves it as it was.
    bool hadFiles = false;
    std::vector<std::unique_ptr<Mail>> mails; // file order, damaged files left out
    double lastQuery = 0.0;                   // the newest file's time; 0 when none was read
    qint64 mailboxSize = 0;
    // Why the account's load failed (an allocation, say); then it has no
    // mails, its files stay as they are and fill reports it on the account.
    QString failure;
};
// The same load, each account handed to `handOver` when its last file is
// loaded (on whichever load thread that was; accounts without files first) in
// place of filling its list. Nothing here touches the accounts' lists or
// fields: `fill` does that, where the caller chooses.
bool loadAll(const QString &dataFolder, Servers &accounts, const std::atomic<bool> *stop,
             const std::function<void(LoadedAccount)> &handOver);
// Appends the mails to the account's list and sets its last query time and
// mailbox size, as loadAll does; for a failed load, sets the account's error
// state and status text and adds the failure to its query log instead.
void fill(LoadedAccount &loaded);
// The account's mailbox is another now: deletes every mail file of its folder
// (not the folder's dot files), and from now on these mails have no file
// (getFilePath gives ""): their unique ids may name a newer message's file.
// False when a file could not be deleted.
bool dropMails(const QString &dataFolder, const BasePropertyServer *account, const std::vector<Mail *> &mails);

// Called with each file's path before the start-up load reads it; what it
// throws fails that account's load. For tests; set it while no load runs.
void setLoadFaultForTesting(std::function<void(const QString &path)> fault);
// Deletes the account's files and its folder.
bool deleteServerFolder(const QString &dataFolder, const BasePropertyServer *account);

// The mail model's cache: the functions above over one data folder. Saves
// made while a SaveBatch is open on the calling thread are queued with the
// cache's own writer, which finishes them before the cache goes.
class Cache : public MailCache
{
public:
    explicit Cache(const QString &dataFolder) : dataFolder(dataFolder) {}

    // The data folder of the installed cache; "" when none is installed.
    static QString installedFolder();

    bool save(Mail &mail) override;
    bool updateFlags(Mail &mail) override;
    bool deleteFile(Mail &mail) override;
    bool loadMail(Mail &mail) override;

private:
    const QString dataFolder;
    CacheWriter writer;
};

} // namespace MailStore
