#include "Mail/CacheFiles.h"

#include "Platform/PrivateFolders.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CacheFiles {
namespace {

// A temporary name no cache file has: cache file names never begin with a dot.
QString temporaryPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return path.left(slash + 1) + u'.' + path.mid(slash + 1) + QStringLiteral(".part");
}

// Writes all bytes, at the offset when one is given.
bool writeAll(int fd, QByteArrayView bytes, std::optional<qint64> offset)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const char *data = bytes.data() + done;
        const size_t left = size_t(bytes.size() - done);
        const ssize_t n = offset ? ::pwrite(fd, data, left, off_t(*offset + done)) : ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// A descriptor of the path when it names a regular file, else -1.
int openRegularFile(const QString &path, int flags, struct stat &info)
{
    // Non-blocking: a FIFO in its place must not hang the caller.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Deletes the file, leaving errno as the failure before set it.
void removeKeepingErrno(const QByteArray &name)
{
    const int failure = errno;
    ::unlink(name.constData());
    errno = failure;
}

// Whether files can be written unnamed and linked in (a file system or a
// system without it is found at the first try).
std::atomic<bool> unnamedFiles{true};

enum class Unnamed { Written, Failed, Unsupported };

// Writes the bytes into a file of the folder that has no name yet and links it
// under the target's name once whole: a new mail's file costs the folder one
// change instead of a create and a rename, so writers of one folder seldom
// wait for each other. An existing file is replaced as the temporary file would
// replace it: linked under the temporary name, then renamed over.
Unnamed writeUnnamed(const QByteArray &folder, const QByteArray &target, const QByteArray &temporary,
                     QByteArrayView bytes)
{
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? Unnamed::Unsupported : Unnamed::Failed;
    // The mode asked for went through the umask.
    if (::fchmod(fd, 0600) != 0 || !writeAll(fd, bytes, std::nullopt)) {
        const int failure = errno;
        ::close(fd);
        errno = failure;
        return Unnamed::Failed;
    }
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    Unnamed result = Unnamed::Written;
    if (::linkat(AT_FDCWD, self, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno != EEXIST) {
            result = Unnamed::Unsupported; // no /proc: written the classic way
        } else {
            ::unlink(temporary.constData()); // a left-over of a crash
            if (::linkat(AT_FDCWD, self, AT_FDCWD, temporary.constData(), AT_SYMLINK_FOLLOW) != 0) {
                result = errno == EEXIST ? Unnamed::Failed : Unnamed::Unsupported;
            } else if (::rename(temporary.constData(), target.constData()) != 0) {
                removeKeepingErrno(temporary);
                result = Unnamed::Failed;
            }
        }
    }
    const int failure = errno;
    if (::close(fd) != 0 && result == Unnamed::Written)
        return Unnamed::Failed; // errno tells why; a file left torn fails its check when read
    errno = failure;
    return result;
}

} // namespace

std::optional<Contents> read(const QString &path)
{
    struct stat info;
    const int fd = openRegularFile(path, O_RDONLY, info);
    if (fd < 0)
        return std::nullopt;
    Contents contents;
    contents.identity = {quint64(info.st_dev), quint64(info.st_ino)};
    contents.modifiedMs = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    contents.bytes.resize(qsizetype(info.st_size));
    qsizetype got = 0;
    while (got < contents.bytes.size()) {
        const ssize_t n = ::read(fd, contents.bytes.data() + got, size_t(contents.bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    contents.bytes.truncate(got);
    return contents;
}

bool writeAtomically(const QString &path, QByteArrayView bytes)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = QFile::encodeName(temporaryPath(path));
    if (unnamedFiles.load(std::memory_order_relaxed)) {
        const qsizetype slash = target.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
        switch (writeUnnamed(folder, target, temporary, bytes)) {
        case Unnamed::Written: return true;
        case Unnamed::Failed: return false;
        case Unnamed::Unsupported: unnamedFiles.store(false, std::memory_order_relaxed); break;
        }
    }
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // A left-over temporary file keeps its mode through O_TRUNC.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes, std::nullopt);
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok)
        removeKeepingErrno(temporary);
    return ok;
}

void setUnnamedFilesForTesting(bool tried) { unnamedFiles.store(tried); }

InPlace writeInPlace(const QString &path, qint64 offset, QByteArrayView bytes)
{
    struct stat info;
    const int fd = openRegularFile(path, O_WRONLY | O_NOFOLLOW, info);
    if (fd < 0)
        return InPlace::NotOpened;
    bool ok = writeAll(fd, bytes, offset);
    ok = ::close(fd) == 0 && ok;
    return ok ? InPlace::Written : InPlace::Failed;
}

bool removeIfSame(const QString &path, const Identity &identity)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::lstat(name.constData(), &info) != 0 || quint64(info.st_dev) != identity.device
        || quint64(info.st_ino) != identity.inode)
        return false;
    return ::unlink(name.constData()) == 0;
}

void removeTemporaryFiles(const QString &folder)
{
    const QDir dir(folder);
    const QStringList leftovers =
        dir.entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : leftovers)
        ::unlink(QFile::encodeName(dir.filePath(name)).constData());
}

bool makeFolders(const QString &path) { return PrivateFolders::make(path); }

} // namespace CacheFiles
