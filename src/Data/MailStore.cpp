/*
 * Stores each mail as one file in a folder per account and reads the files back into the accounts'
 * lists. The path follows from the account's id and the mail's uid, and a file is accepted only if
 * the uid inside leads back to that same path. Saves, flag updates and deletions of single mails
 * share one mutex, while reading takes it only to remove a damaged file. The mail's stored mark
 * links them: a save sets it once the file is in place, and a flag update touches the file only if
 * it is set.
 */
#include "Data/MailStore.h"

#include "Data/CacheFiles.h"
#include "Data/Mail.h"
#include "Data/MailFile.h"
#include "Data/MailFileName.h"
#include "Data/MailList.h"
#include "Data/Mailparser.h"
#include "Data/Server/BasePropertyServer.h"
#include "Data/Servers.h"
#include "Platform/AppPaths.h"
#include "Platform/DateTime.h"
#include "Platform/XdgFolders.h"
#include "Settings/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <optional>

namespace MailStore {
namespace {

std::mutex dataFolderMutex;
std::optional<QString> dataFolder;

// Saves, flag updates and deletions of cache files, one at a time: a flag
// update must not land in a file that a save is replacing, nor a damaged file's
// deletion hit the sound file a save has just put in its place.
std::mutex writeMutex;

QString withSeparator(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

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
    // A name such as "a/b" fails here, because its last part is only "b".
    if (info.fileName() != name || QDir::cleanPath(info.path()) != QDir::cleanPath(folder))
        return QString();
    return path;
}

// The source lines of a sound file that carries the name of its own id, its
// other fields set on the mail; nullopt for a damaged file.
std::optional<QStringList> readFile(const QString &dataFolder, const QString &path, QByteArrayView bytes,
                                    Mail &mail)
{
    auto content = MailFile::decode(bytes);
    // A copy of a file under another name counts as damaged; otherwise one uid would be loaded
    // twice, and a later save would go to the other file.
    if (!content || filePathFor(dataFolder, mail.getServer(), content->uid) != path)
        return std::nullopt;
    mail.setSize(content->size);
    mail.setNumber(content->number);
    mail.setNew(content->isNew);
    mail.setRead(content->read);
    mail.setSpam(content->spam);
    mail.setReceivedDate(content->receivedDate);
    mail.setUid(content->uid);
    return std::move(content->lines);
}

enum class LoadResult { Loaded, NotOpened, Damaged };

// Fills the mail from one cache file, then parses the source it has just assigned. A file that
// cannot be read changes nothing but the stored mark, while a damaged one empties the source and
// is removed from the disk.
LoadResult loadFile(const QString &dataFolder, const QString &path, Mail &mail, qint64 *modifiedMs)
{
    // Stored first, so that the parse below does not write the file again.
    mail.setStored(true);
    const auto file = CacheFiles::read(path);
    if (!file)
        return LoadResult::NotOpened;
    if (modifiedMs)
        *modifiedMs = file->modifiedMs;

    const auto lines = readFile(dataFolder, path, file->bytes, mail);
    mail.getSource().assign(lines ? *lines : QStringList());
    if (!lines) {
        // The file was read without the mutex, so a save may have replaced it since; the identity
        // from the read tells the two apart.
        std::lock_guard guard(writeMutex);
        CacheFiles::removeIfSame(path, file->identity);
        return LoadResult::Damaged;
    }
    MailParser().parse(&mail);
    return LoadResult::Loaded;
}

} // namespace

QString getDataFolder()
{
    std::lock_guard guard(dataFolderMutex);
    // An empty folder is kept as a result too, so a failed search is not repeated on each call.
    // The search runs under the mutex and must not call getDataFolder().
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
    if (Settings::isPortable()) {
        folder = withSeparator(AppPaths::executableFolder());
    } else {
        const QString appData = getAppDataFolder();
        if (!appData.isEmpty())
            folder = withSeparator(appData);
    }
    // With an empty folder the joined path would point to the root of the file system.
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
    // An empty folder gives "/name", so callers test for an empty folder first.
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
    if (!mail)
        return QString();
    return filePathFor(dataFolder, mail->getServer(), mail->getUid());
}

bool save(const QString &dataFolder, Mail *mail)
{
    if (!mail)
        return false;
    MailFile::Content content;
    // Read once, so the path and the stored uid agree even if the mail's uid changes meanwhile; a
    // file with differing ones would be rejected on reading.
    content.uid = mail->getUid();
    const QString path = filePathFor(dataFolder, mail->getServer(), content.uid);
    if (path.isEmpty() || !CacheFiles::makeFolders(getServerFolder(dataFolder, mail->getServer())))
        return false;
    content.size = mail->getSize();
    content.number = mail->getNumber();
    content.receivedDate = mail->getReceivedDate();
    // May read a swapped-out text back from the cache, which can need writeMutex for a damaged
    // file. It must therefore come before the lock below, as the mutex is not recursive.
    mail->getSource().copyTo(content.lines);
    auto bytes = MailFile::encode(content);
    if (!bytes)
        return false;

    // Encoding a large mail stays outside the lock. Exchanging the flag words afterwards is sound,
    // because they keep their length and are not part of the check value.
    std::lock_guard guard(writeMutex);
    // The marks as they are now: a flag update waiting for this save finds the
    // mail not yet stored and leaves them to it.
    bytes->replace(MailFile::flagsOffset, MailFile::flagsSize,
                   MailFile::flagWords(mail->isNew(), mail->isRead(), mail->isSpam()));
    if (!CacheFiles::writeAtomically(path, *bytes))
        return false;
    // Set before the mutex is released: a flag changed after the words above were taken is then
    // written by the flag update that waits for this lock.
    mail->setStored(true);
    return true;
}

bool load(const QString &dataFolder, const QString &path, Mail *mail)
{
    // A file that could not be opened still gives true; false means a damaged file or a null mail.
    return mail && loadFile(dataFolder, path, *mail, nullptr) != LoadResult::Damaged;
}

bool loadMail(const QString &dataFolder, Mail *mail)
{
    return mail && load(dataFolder, getFilePath(dataFolder, mail), mail);
}

bool updateFlags(const QString &dataFolder, Mail *mail)
{
    if (!mail)
        return false;
    std::lock_guard guard(writeMutex);
    // Nothing to do counts as success: the marks of a mail not yet stored go into the file with
    // its save.
    if (!mail->isStored())
        return true;
    const QString path = getFilePath(dataFolder, mail);
    if (path.isEmpty())
        return true;
    const QByteArray flags = MailFile::flagWords(mail->isNew(), mail->isRead(), mail->isSpam());
    return CacheFiles::writeInPlace(path, MailFile::flagsOffset, flags) != CacheFiles::InPlace::Failed;
}

bool deleteFile(const QString &dataFolder, Mail *mail)
{
    const QString path = getFilePath(dataFolder, mail);
    if (path.isEmpty())
        return true;
    std::lock_guard guard(writeMutex);
    // A file that is already gone gives false here, whereas a mail without a path gives true
    // above.
    return QFile::remove(path);
}

bool loadAll(const QString &dataFolder, Servers &accounts, const std::atomic<bool> *stop)
{
    for (int i = 0; i < accounts.count(); ++i) {
        BasePropertyServer *account = accounts.get(i);
        const QString folder = getServerFolder(dataFolder, account);
        // A null account yields an empty folder as well, so this test must come before the account
        // is used.
        if (folder.isEmpty())
            continue;
        CacheFiles::removeTemporaryFiles(folder);
        // Plain files only; dot files (a save's temporary files) are not mails.
        const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
        // Without files the account's last query and mailbox size stay as they are.
        if (names.isEmpty())
            continue;
        qint64 newestMs = 0;
        bool anyDated = false;
        qint64 total = 0;
        MailList &list = account->getMailList();
        for (const QString &name : names) {
            // On a stop the mails appended so far stay in the lists, but the current account gets
            // no last query or size.
            if (stop && stop->load())
                return false;
            // The mail joins the list only after its file has been read, so a damaged one can be
            // deleted without a removal event.
            Mail *mail = list.createMail();
            qint64 modifiedMs = 0;
            const LoadResult result = loadFile(dataFolder, joinPath(folder, name), *mail, &modifiedMs);
            if (result == LoadResult::Damaged) {
                delete mail;
                continue;
            }
            // Files of 5000 and 3000 ms leave 5000. The separate mark keeps an account with no
            // loaded file at 0.0 instead of the start of 1970.
            if (result == LoadResult::Loaded && (!anyDated || modifiedMs > newestMs)) {
                newestMs = modifiedMs;
                anyDated = true;
            }
            list.append(mail);
            // Drops the text at once, so that the texts of a large mailbox do not pile up in
            // memory; the size read next is a header fact and needs no reload.
            mail->swapOut();
            total += mail->getSize();
        }
        account->setLastQuery(anyDated ? DateTime::fromQDateTime(QDateTime::fromMSecsSinceEpoch(newestMs)) : 0.0);
        account->setMailboxSize(total);
    }
    return true;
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
    // Removes only an empty folder, so a subfolder makes this fail, with the files already gone.
    return QDir().rmdir(folder);
}

bool Cache::save(Mail &mail)
{
    // Qualified, because a plain save would find this member and not the free function.
    return MailStore::save(dataFolder, &mail);
}

bool Cache::updateFlags(Mail &mail)
{
    return MailStore::updateFlags(dataFolder, &mail);
}

bool Cache::deleteFile(Mail &mail)
{
    return MailStore::deleteFile(dataFolder, &mail);
}

bool Cache::loadMail(Mail &mail)
{
    return MailStore::loadMail(dataFolder, &mail);
}

} // namespace MailStore
