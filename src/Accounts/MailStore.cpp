#include "Accounts/MailStore.h"

#include "Mail/CacheFiles.h"
#include "Mail/CacheWriteReport.h"
#include "Mail/Mail.h"
#include "Mail/MailFile.h"
#include "Mail/MailFileHeader.h"
#include "Mail/MailFileName.h"
#include "Accounts/MailList.h"
#include "Mail/Mailparser.h"
#include "Mail/SaveBatch.h"
#include "Accounts/BasePropertyServer.h"
#include "Accounts/ServerTexts.h"
#include "Accounts/Servers.h"
#include "Platform/AppPaths.h"
#include "Platform/DateTime.h"
#include "Platform/Texts/TextFormat.h"
#include "Platform/XdgFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using ServerTexts::_;

namespace MailStore {
namespace {

std::atomic<bool> portable{false};
std::mutex dataFolderMutex;
std::optional<QString> dataFolder;

// Saves, flag updates and deletions of one cache file, one at a time: a flag
// update must not land in a file that a save is replacing, nor a damaged file's
// deletion hit the sound file a save has just put in its place. A file is
// guarded by the lock of its path's stripe, so the writer threads write
// different files at once; a mailbox's drop takes every stripe.
class FileLocks
{
public:
    std::mutex &of(const QString &path) { return m_stripes[qHash(path) % m_stripes.size()]; }

    // Every stripe, always taken in index order (no other code holds two).
    class All
    {
    public:
        explicit All(FileLocks &locks) : m_locks(locks)
        {
            for (std::mutex &stripe : m_locks.m_stripes)
                stripe.lock();
        }
        ~All()
        {
            for (std::mutex &stripe : m_locks.m_stripes)
                stripe.unlock();
        }
        All(const All &) = delete;
        All &operator=(const All &) = delete;

    private:
        FileLocks &m_locks;
    };

private:
    std::array<std::mutex, 64> m_stripes;
};
FileLocks fileLocks;

// The mails whose files were dropped with their mailbox, by event id (never
// given twice): their unique ids may name another message's file now, which
// is none of theirs. Kept for the process's life: a view or a flag writer may
// still hold such a mail after it has left its list, and mailboxes are seldom
// recreated.
std::mutex droppedMutex;
std::atomic<bool> anyDropped{false};
QSet<quint64> droppedMails;

bool isDropped(const Mail &mail)
{
    if (!anyDropped.load())
        return false;
    std::lock_guard guard(droppedMutex);
    return droppedMails.contains(mail.getEventId());
}

QString withSeparator(const QString &folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

// The file path of an id in an account's folder, checked to be a plain name in
// that folder.
QString filePathFor(const QString &dataFolder, const BasePropertyServer *account, const QString &uid)
{
    const QString name = MailFileName::fromUid(uid);
    const QString folder = getServerFolder(dataFolder, account);
    if (name.isEmpty() || folder.isEmpty())
        return QString();
    const QString path = joinPath(folder, name);
    const QFileInfo info(path);
    if (info.fileName() != name || QDir::cleanPath(info.path()) != QDir::cleanPath(folder))
        return QString();
    return path;
}

// The fields a sound file carries, set on the mail; false for a damaged file
// or one that carries another id's name. Both reads give these fields.
template <typename Read>
bool takeFields(const QString &dataFolder, const QString &path, Read &content, Mail &mail)
{
    if (!content || filePathFor(dataFolder, mail.getServer(), content->uid) != path)
        return false;
    mail.setSize(content->size);
    mail.setNumber(content->number);
    mail.setNew(content->isNew);
    mail.setRead(content->read);
    mail.setSpam(content->spam);
    mail.setReceivedDate(content->receivedDate);
    mail.setUid(content->uid);
    mail.setMarksInFile({content->isNew, content->read, content->spam});
    return true;
}

enum class LoadResult { Loaded, NotOpened, Damaged };

// Reads the mail's file whole, or (outline) only the lines its fields come
// from, and parses what was read.
LoadResult loadFile(const QString &dataFolder, const QString &path, Mail &mail, qint64 *modifiedMs,
                    bool outline = false)
{
    // Stored first, so that the parse below does not write the file again.
    mail.setStored(true);
    const auto file = CacheFiles::read(path);
    if (!file)
        return LoadResult::NotOpened;
    if (modifiedMs)
        *modifiedMs = file->modifiedMs;

    bool sound = false;
    if (outline) {
        auto content = MailFileHeader::decode(file->bytes);
        sound = takeFields(dataFolder, path, content, mail);
        mail.getSource().assign(sound ? std::move(content->lines) : QList<QByteArray>());
    } else {
        auto content = MailFile::decode(file->bytes);
        sound = takeFields(dataFolder, path, content, mail);
        mail.getSource().assign(sound ? content->lines : QList<QByteArray>());
    }
    if (!sound) {
        std::lock_guard guard(fileLocks.of(path));
        CacheFiles::removeIfSame(path, file->identity);
        return LoadResult::Damaged;
    }
    MailParser().parse(&mail);
    return LoadResult::Loaded;
}

// One account's part of the start-up load: its files are loaded in slices,
// perhaps on several threads, and the mails are handed on in file order once
// the last slice is done.
struct AccountLoad
{
    AccountLoad(BasePropertyServer *account, QString folder)
        : account(account), accountEventId(account->getEventId()), folder(std::move(folder))
    {}

    // Lists the folder (a crash's temporary files go first); names stays empty
    // without a folder.
    void list()
    {
        if (folder.isEmpty())
            return;
        CacheFiles::removeTemporaryFiles(folder);
        // Plain files only; dot files (a save's temporary files) are not mails.
        names = QDir(folder).entryList(QDir::Files, QDir::Name);
        mails.resize(std::size_t(names.size()));
        modifiedMs.assign(std::size_t(names.size()), notRead);
    }

    BasePropertyServer *const account;
    const quint64 accountEventId;
    const QString folder;
    QStringList names;
    static constexpr qint64 notRead = std::numeric_limits<qint64>::min();
    // By file: the mail (null for a damaged file) and its file's time.
    std::vector<std::unique_ptr<Mail>> mails;
    std::vector<qint64> modifiedMs;
    std::atomic<qsizetype> slicesLeft{0};
    // Set by the thread whose slice failed (an allocation, say); read by the
    // one that hands the account on, after the count orders it.
    std::mutex failureMutex;
    QString failure;
    std::atomic<bool> hasFailed{false};

    void fail(const QString &what)
    {
        std::lock_guard guard(failureMutex);
        if (failure.isEmpty())
            failure = what.isEmpty() ? QStringLiteral("unknown error") : what;
        hasFailed.store(true);
    }
    bool failed() const { return hasFailed.load(); }
};

// What an exception says, for the account's status.
QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QString();
    }
}

// Called with each file's path before the start-up load reads it (tests only).
std::function<void(const QString &)> &loadFault()
{
    static std::function<void(const QString &)> fault;
    return fault;
}

// The account's mails in file order, its newest file's time and the sum of
// the sizes.
LoadedAccount collect(AccountLoad &load)
{
    LoadedAccount loaded;
    loaded.account = load.account;
    loaded.accountEventId = load.accountEventId;
    loaded.hadFiles = true;
    {
        std::lock_guard guard(load.failureMutex);
        loaded.failure = load.failure;
    }
    if (!loaded.failure.isEmpty())
        return loaded; // its mails go with the load; its files stay as they are
    qint64 newestMs = AccountLoad::notRead;
    loaded.mails.reserve(load.mails.size());
    for (std::size_t i = 0; i < load.mails.size(); ++i) {
        if (!load.mails[i])
            continue;
        newestMs = std::max(newestMs, load.modifiedMs[i]);
        loaded.mailboxSize += load.mails[i]->getSize();
        loaded.mails.push_back(std::move(load.mails[i]));
    }
    loaded.lastQuery =
        newestMs != AccountLoad::notRead ? DateTime::fromQDateTime(QDateTime::fromMSecsSinceEpoch(newestMs)) : 0.0;
    return loaded;
}

// Loads the files of every account on a thread per core. Each slot of an
// account's vectors is written by the one thread that loads its slice; the
// thread that ends an account's last slice hands the mails on (the atomic
// count orders the other threads' writes before it).
class ParallelLoad
{
public:
    ParallelLoad(const QString &dataFolder, std::vector<std::unique_ptr<AccountLoad>> &loads,
                 const std::atomic<bool> *stop, const std::function<void(LoadedAccount)> &handOver)
        : m_dataFolder(dataFolder), m_loads(loads), m_stop(stop), m_handOver(handOver)
    {}

    // False when the stop flag ended the load early.
    bool run()
    {
        // The folders are listed first, also spread over the cores: a large
        // listing costs as much as reading many small files.
        onThreads(m_loads.size(), [this] { listFolders(); });
        for (const auto &load : m_loads) {
            const qsizetype count = load->names.size();
            for (qsizetype first = 0; first < count; first += sliceSize)
                m_slices.push_back({load.get(), first, std::min(count, first + sliceSize)});
            load->slicesLeft.store((count + sliceSize - 1) / sliceSize);
        }
        if (!stopped())
            onThreads(m_slices.size(), [this] { work(); });
        return !stopped();
    }

private:
    struct Slice
    {
        AccountLoad *load;
        qsizetype first;
        qsizetype end;
    };
    // Files per slice: small enough to spread one large account over the cores.
    static constexpr qsizetype sliceSize = 256;

    bool stopped() const { return m_stop && m_stop->load(); }

    // Runs the job on this thread and on one more per core, at most one per
    // piece of work, and joins them. What escapes a helper's job is caught
    // there and thrown here once all are joined: the job itself fails only the
    // account whose piece failed, so this is the last resort.
    static void onThreads(std::size_t pieces, const std::function<void()> &job)
    {
        const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t helpers = pieces == 0 ? 0 : std::min(cores, pieces) - 1;
        std::mutex escapedMutex;
        std::exception_ptr escaped;
        auto guarded = [&] {
            try {
                job();
            } catch (...) {
                std::lock_guard guard(escapedMutex);
                if (!escaped)
                    escaped = std::current_exception();
            }
        };
        {
            // Joined when the scope ends, also when starting one of them or the job here throws.
            std::vector<std::jthread> threads;
            threads.reserve(helpers);
            for (std::size_t i = 0; i < helpers; ++i)
                threads.emplace_back(guarded);
            job();
        }
        if (escaped)
            std::rethrow_exception(escaped);
    }

    // An account without files is handed on at once.
    void listFolders()
    {
        for (std::size_t next = m_nextFolder++; next < m_loads.size(); next = m_nextFolder++) {
            if (stopped())
                return;
            AccountLoad &load = *m_loads[next];
            try {
                load.list();
            } catch (...) {
                // Listed as having no files, the account is handed on with its failure.
                load.fail(describe(std::current_exception()));
                load.names.clear();
                load.mails.clear();
            }
            if (load.failed()) {
                m_handOver(collect(load));
            } else if (load.names.isEmpty()) {
                LoadedAccount empty;
                empty.account = load.account;
                empty.accountEventId = load.accountEventId;
                m_handOver(std::move(empty));
            }
        }
    }

    void work()
    {
        for (std::size_t next = m_next++; next < m_slices.size(); next = m_next++) {
            const Slice &slice = m_slices[next];
            try {
                if (!loadSlice(slice))
                    return;
            } catch (...) {
                // That account's load fails; the other accounts go on.
                slice.load->fail(describe(std::current_exception()));
            }
            if (slice.load->slicesLeft.fetch_sub(1) == 1)
                m_handOver(collect(*slice.load));
        }
    }

    // False when stopped before the slice's end.
    bool loadSlice(const Slice &slice)
    {
        AccountLoad &load = *slice.load;
        for (qsizetype i = slice.first; i < slice.end; ++i) {
            if (stopped())
                return false;
            if (load.failed())
                return true; // another slice of the account failed: its mails are not used
            if (const auto &fault = loadFault())
                fault(joinPath(load.folder, load.names[i]));
            auto mail = std::unique_ptr<Mail>(load.account->getMailList().createMail());
            qint64 modified = 0;
            // Only the header: the mail is swapped out at once, its body read
            // back when it is shown.
            const LoadResult result =
                loadFile(m_dataFolder, joinPath(load.folder, load.names[i]), *mail, &modified, true);
            if (result == LoadResult::Damaged)
                continue;
            if (result == LoadResult::Loaded)
                load.modifiedMs[std::size_t(i)] = modified;
            mail->swapOutUnshared();
            load.mails[std::size_t(i)] = std::move(mail);
        }
        return true;
    }

    const QString &m_dataFolder;
    std::vector<std::unique_ptr<AccountLoad>> &m_loads;
    const std::atomic<bool> *const m_stop;
    const std::function<void(LoadedAccount)> &m_handOver;
    std::vector<Slice> m_slices;
    std::atomic<std::size_t> m_nextFolder{0};
    std::atomic<std::size_t> m_next{0};
};

} // namespace

void setPortable(bool value) { portable.store(value); }

QString getDataFolder()
{
    std::lock_guard guard(dataFolderMutex);
    if (!dataFolder)
        dataFolder = initDataFolder();
    return *dataFolder;
}

void setDataFolderForTesting(const QString &folder)
{
    std::lock_guard guard(dataFolderMutex);
    if (folder.isEmpty())
        dataFolder.reset();
    else
        dataFolder = withSeparator(folder);
}

QString initDataFolder()
{
    QString folder;
    if (portable.load()) {
        folder = withSeparator(AppPaths::executableFolder());
    } else {
        const QString appData = getAppDataFolder();
        if (!appData.isEmpty())
            folder = withSeparator(appData);
    }
    if (!folder.isEmpty())
        QFile::remove(joinPath(folder, QStringLiteral("velmorant.img")));
    return folder;
}

QString getAppDataFolder()
{
    const QString base = XdgFolders::dataHome();
    if (base.isEmpty())
        return QString();
    const QString folder = joinPath(joinPath(base, QStringLiteral("Kestrovan")), QStringLiteral("Velmorant"));
    return CacheFiles::makeFolders(folder) ? folder : QString();
}

QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString getServerFolder(const QString &dataFolder, const BasePropertyServer *account)
{
    if (dataFolder.isEmpty() || !account)
        return QString();
    return joinPath(dataFolder, QString::number(account->getUniqueId()));
}

QString getFilePath(const QString &dataFolder, const Mail *mail)
{
    if (!mail || isDropped(*mail))
        return QString();
    return filePathFor(dataFolder, mail->getServer(), mail->getUid());
}

namespace {

// The saves queued with a writer and not yet done, by path, and how many of
// them a deletion of the path has cancelled: a save queued before the file was
// deleted must not bring it back. Its mutex comes after the file locks.
class QueuedSaves
{
public:
    // Returns the ticket of a save of the path just queued.
    quint64 add(const QString &path)
    {
        std::lock_guard guard(m_mutex);
        Entry &entry = m_entries[path];
        ++entry.pending;
        return ++entry.issued;
    }
    // Whether a deletion came after the save was queued. Under the path's file lock.
    bool cancelled(const QString &path, quint64 ticket)
    {
        std::lock_guard guard(m_mutex);
        const auto entry = m_entries.constFind(path);
        return entry != m_entries.constEnd() && ticket <= entry->cancelledUpTo;
    }
    // The save is done, however it ended.
    void remove(const QString &path)
    {
        std::lock_guard guard(m_mutex);
        const auto entry = m_entries.find(path);
        if (entry != m_entries.end() && --entry->pending == 0)
            m_entries.erase(entry);
    }
    // Cancels every save of the path queued so far; false when there is none.
    // Under the path's file lock, with the deletion.
    bool cancelAll(const QString &path)
    {
        std::lock_guard guard(m_mutex);
        const auto entry = m_entries.find(path);
        if (entry == m_entries.end())
            return false;
        entry->cancelledUpTo = entry->issued;
        return true;
    }

private:
    struct Entry
    {
        quint64 issued = 0;
        quint64 cancelledUpTo = 0;
        int pending = 0;
    };
    std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
};

QueuedSaves &queuedSaves()
{
    static QueuedSaves saves;
    return saves;
}

// What a save writes, taken from the mail: a writer thread gets this, never the mail.
struct SaveCopy
{
    QString path;
    QString folder;
    MailFile::Content content;
    LinePack source; // shares the mail's buffer: nothing copied
};

std::optional<SaveCopy> copyForSave(const QString &dataFolder, Mail &mail)
{
    SaveCopy copy;
    copy.content.uid = mail.getUid();
    copy.path = isDropped(mail) ? QString() : filePathFor(dataFolder, mail.getServer(), copy.content.uid);
    if (copy.path.isEmpty())
        return std::nullopt;
    copy.folder = getServerFolder(dataFolder, mail.getServer());
    copy.content.size = mail.getSize();
    copy.content.number = mail.getNumber();
    copy.content.receivedDate = mail.getReceivedDate();
    copy.source = mail.getSource().pack();
    return copy;
}

QByteArray flagWords(const MailMarks &marks) { return MailFile::flagWords(marks.isNew, marks.read, marks.spam); }

// Encodes and writes the file with the flag words the callback gives under
// the write lock. False when the file is not in place: `failure` then says
// why, or stays empty when the mail cannot have a file (a line too long). A
// save whose file was deleted after it was queued (`ticket`) writes nothing,
// not even the folder, and counts as done.
bool writeCopy(const SaveCopy &copy, const std::function<QByteArray()> &flags, QString &failure,
               std::optional<quint64> ticket = {})
{
    auto bytes = MailFile::encode(copy.content, copy.source);
    if (!bytes)
        return false;
    std::lock_guard guard(fileLocks.of(copy.path));
    if (ticket && queuedSaves().cancelled(copy.path, *ticket))
        return true;
    bytes->replace(MailFile::flagsOffset, MailFile::flagsSize, flags());
    if (CacheFiles::writeAtomically(copy.path, *bytes))
        return true;
    // The account's folder is made at its first file, not looked up for each.
    if (errno == ENOENT || errno == ENOTDIR) {
        if (!CacheFiles::makeFolders(copy.folder)) {
            failure = copy.folder + QStringLiteral(": ") + qt_error_string();
            return false;
        }
        if (CacheFiles::writeAtomically(copy.path, *bytes))
            return true;
    }
    failure = copy.path + QStringLiteral(": ") + qt_error_string();
    return false;
}

} // namespace

bool save(const QString &dataFolder, Mail *mail)
{
    if (!mail)
        return false;
    const auto copy = copyForSave(dataFolder, *mail);
    if (!copy)
        return false;
    // The marks as they are under the write lock.
    MailMarks written;
    QString failure;
    const auto flags = [mail, &written] {
        written = mail->marks();
        return flagWords(written);
    };
    if (!writeCopy(*copy, flags, failure)) {
        if (!failure.isEmpty())
            CacheWriteReport::failed(mail, failure);
        return false;
    }
    mail->setStoredWith(written);
    // A flag update meanwhile found the mail not yet stored and left its marks to the save.
    if (mail->marks() != written)
        updateFlags(dataFolder, mail);
    return true;
}

bool queueSave(const QString &dataFolder, Mail *mail, CacheWriter &writer)
{
    SaveBatch *batch = SaveBatch::current();
    if (!mail || !batch)
        return false;
    auto copy = copyForSave(dataFolder, *mail);
    if (!copy)
        return false;
    const MailMarks marks = mail->marks();
    // Saves of one file on one writer thread, in order; other files spread over
    // the writers, so one account's new mails are enciphered and written at once.
    const auto key = quint64(qHash(copy->path));
    const quint64 ticket = queuedSaves().add(copy->path);
    batch->queue(writer, key, mail, marks,
                 [copy = std::move(*copy), flags = flagWords(marks), ticket](QString &failure) {
                     const auto done = qScopeGuard([&copy] { queuedSaves().remove(copy.path); });
                     return writeCopy(
                         copy, [&flags] { return flags; }, failure, ticket);
                 });
    return true;
}

bool load(const QString &dataFolder, const QString &path, Mail *mail)
{
    return mail && loadFile(dataFolder, path, *mail, nullptr) != LoadResult::Damaged;
}

bool loadMail(const QString &dataFolder, Mail *mail)
{
    return mail && load(dataFolder, getFilePath(dataFolder, mail), mail);
}

namespace {

// The mail's file with its lock held, or no path (and no lock) when the mail
// has no file: a drop of its mailbox, which takes every lock, comes wholly
// before or after.
struct LockedFile
{
    QString path;
    std::unique_lock<std::mutex> lock;
};
LockedFile lockFileOf(const QString &dataFolder, const Mail *mail)
{
    const QString path = getFilePath(dataFolder, mail);
    if (path.isEmpty())
        return {};
    std::unique_lock lock(fileLocks.of(path));
    if (isDropped(*mail))
        return {}; // dropped while this waited
    return {path, std::move(lock)};
}

} // namespace

bool updateFlags(const QString &dataFolder, Mail *mail)
{
    if (!mail)
        return false;
    const LockedFile file = lockFileOf(dataFolder, mail);
    const QString &path = file.path;
    if (path.isEmpty() || !mail->isStored())
        return true;
    const MailMarks marks = mail->marks();
    if (mail->marksInFile() == marks)
        return true; // the file holds them already
    switch (CacheFiles::writeInPlace(path, MailFile::flagsOffset, flagWords(marks))) {
    case CacheFiles::InPlace::Written: mail->setMarksInFile(marks); return true;
    case CacheFiles::InPlace::NotOpened: return true;
    case CacheFiles::InPlace::Failed: break;
    }
    CacheWriteReport::failed(mail, path + QStringLiteral(": ") + qt_error_string());
    return false;
}

bool deleteFile(const QString &dataFolder, Mail *mail)
{
    // The path is checked under the lock: a drop of the mailbox may come between.
    const LockedFile file = lockFileOf(dataFolder, mail);
    const QString &path = file.path;
    if (path.isEmpty())
        return true;
    // A save of the mail still waiting on a writer thread would bring the file back.
    const bool cancelled = queuedSaves().cancelAll(path);
    return QFile::remove(path) || (cancelled && !QFile::exists(path));
}

bool loadAll(const QString &dataFolder, Servers &accounts, const std::atomic<bool> *stop)
{
    return loadAll(dataFolder, accounts, stop, [](LoadedAccount loaded) { fill(loaded); });
}

bool loadAll(const QString &dataFolder, Servers &accounts, const std::atomic<bool> *stop,
             const std::function<void(LoadedAccount)> &handOver)
{
    std::vector<std::unique_ptr<AccountLoad>> loads;
    for (int i = 0; i < accounts.count(); ++i)
        if (BasePropertyServer *account = accounts.get(i))
            loads.push_back(std::make_unique<AccountLoad>(account, getServerFolder(dataFolder, account)));
    return ParallelLoad(dataFolder, loads, stop, handOver).run();
}

LoadedAccount::LoadedAccount() = default;
LoadedAccount::~LoadedAccount() = default;
LoadedAccount::LoadedAccount(LoadedAccount &&) noexcept = default;
LoadedAccount &LoadedAccount::operator=(LoadedAccount &&) noexcept = default;

void setLoadFaultForTesting(std::function<void(const QString &)> fault) { loadFault() = std::move(fault); }

void fill(LoadedAccount &loaded)
{
    if (!loaded.failure.isEmpty()) {
        const QString text = TextFormat::format(_("The cached mails could not be loaded: %s"), {loaded.failure});
        loaded.account->setErrorState(-1);
        loaded.account->getQueryLog().add(text); // stays when the next check sets the status
        loaded.account->setStatusText(text);
        return;
    }
    if (!loaded.hadFiles)
        return;
    loaded.account->getMailList().append(loaded.mails);
    loaded.account->setLastQuery(loaded.lastQuery);
    loaded.account->setMailboxSize(loaded.mailboxSize);
}

bool dropMails(const QString &dataFolder, const BasePropertyServer *account, const std::vector<Mail *> &mails)
{
    {
        std::lock_guard guard(droppedMutex);
        for (const Mail *mail : mails)
            droppedMails.insert(mail->getEventId());
        anyDropped.store(true);
    }
    const QString folder = getServerFolder(dataFolder, account);
    if (folder.isEmpty())
        return true;
    // Every mail file of the folder, also those of mails not listed (a damaged
    // one, one whose load was cut short); the dot files are no mails.
    const FileLocks::All guard(fileLocks);
    const QDir dir(folder);
    bool ok = true;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        ok = QFile::remove(dir.filePath(name)) && ok;
    return ok;
}

bool deleteServerFolder(const QString &dataFolder, const BasePropertyServer *account)
{
    const QString folder = getServerFolder(dataFolder, account);
    if (folder.isEmpty())
        return false;
    const QDir dir(folder);
    // Hidden files too: a save cut short by a crash leaves its temporary file.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        if (!QFile::remove(dir.filePath(name)))
            return false;
    return QDir().rmdir(folder);
}

QString Cache::installedFolder()
{
    const auto *cache = dynamic_cast<const Cache *>(MailCache::installed());
    return cache ? cache->dataFolder : QString();
}

bool Cache::save(Mail &mail)
{
    if (SaveBatch::current())
        return MailStore::queueSave(dataFolder, &mail, writer);
    return MailStore::save(dataFolder, &mail);
}

bool Cache::updateFlags(Mail &mail) { return MailStore::updateFlags(dataFolder, &mail); }

bool Cache::deleteFile(Mail &mail) { return MailStore::deleteFile(dataFolder, &mail); }

bool Cache::loadMail(Mail &mail)
{
    // A file that cannot be opened gives no text: a failed read-back, not an empty mail.
    return loadFile(dataFolder, getFilePath(dataFolder, &mail), mail, nullptr) == LoadResult::Loaded;
}

} // namespace MailStore
