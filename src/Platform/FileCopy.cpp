/*
 * Copies a regular file into a temporary file made by mkstemp and puts it in the target's place in
 * a separate step. The path in staged links the two: copy() sets it once the temporary file
 * exists, and commit() or discard() empties it, so commit() does nothing but return false unless a
 * copy is waiting. Errors go through fail(), which records them and removes the staged file.
 */
#include "Platform/FileCopy.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t chunkSize = 256 * 1024;

// Closes a descriptor on every way out.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd; }
    // Hands back the result of ::close so that copy() can report an error that shows only there;
    // with fd at -1 the destructor's later call does nothing.
    int close()
    {
        const int result = fd >= 0 ? ::close(fd) : 0;
        fd = -1;
        return result;
    }

private:
    int fd;
};

bool writeAll(int fd, const char *data, std::size_t size)
{
    // write() may take less than it was offered: of 262144 bytes it may take 100000, and the loop
    // goes on with the other 162144.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

FileCopy::FileCopy(const QString &source, const QString &target) : source(source), target(target) {}

FileCopy::~FileCopy() { discard(); }

bool FileCopy::isSameFile(const QString &first, const QString &second)
{
    struct stat a
    {};
    struct stat b
    {};
    // Device and inode together identify a file. A path that stat() cannot read, such as a target
    // that does not exist yet, gives false.
    return ::stat(QFile::encodeName(first).constData(), &a) == 0
           && ::stat(QFile::encodeName(second).constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool FileCopy::fail(int code, const QString &reason)
{
    error = code;
    errorReason = reason.isEmpty() ? qt_error_string(code) : reason;
    discard();
    return false;
}

bool FileCopy::copy(const Progress &progress)
{
    discard();
    error = 0;
    errorReason.clear();
    if (isSameFile(source, target))
        return fail(EINVAL, QStringLiteral("Source and target are the same file"));

    Descriptor in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return fail(errno);
    struct stat info
    {};
    if (::fstat(in.get(), &info) != 0)
        return fail(errno);
    if (!S_ISREG(info.st_mode))
        return fail(EISDIR);

    const QFileInfo targetInfo(target);
    // The temporary file shares the target's directory because rename() cannot cross file systems.
    // For /a/b.txt the pattern is /a/.b.txt.XXXXXX, and mkstemp writes the name it chose into this
    // buffer.
    QByteArray pattern = QFile::encodeName(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName()
                                           + QStringLiteral(".XXXXXX"));
    Descriptor out(::mkstemp(pattern.data()));
    if (out.get() < 0)
        return fail(errno);
    staged = QFile::decodeName(pattern);
    // mkstemp gives access to the owner alone, so the source's mode is set here; the mask drops
    // the file type bits.
    if (::fchmod(out.get(), info.st_mode & 07777) != 0)
        return fail(errno);

    const qint64 total = info.st_size;
    qint64 copied = 0;
    if (progress && !progress(total, copied))
        return fail(ECANCELED);
    std::vector<char> buffer(chunkSize);
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (got == 0)
            break;
        if (!writeAll(out.get(), buffer.data(), static_cast<std::size_t>(got)))
            return fail(errno);
        copied += got;
        if (progress && !progress(total, copied))
            return fail(ECANCELED);
    }
    // The data must be on disk before commit() can rename the file over the target.
    if (::fsync(out.get()) != 0 || out.close() != 0)
        return fail(errno);
    return true;
}

bool FileCopy::commit()
{
    if (staged.isEmpty())
        return false;
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(errno);
    // Forgetting the name keeps the destructor from unlinking a path this object no longer owns.
    staged.clear();
    return true;
}

void FileCopy::discard()
{
    if (!staged.isEmpty())
        ::unlink(QFile::encodeName(staged).constData());
    staged.clear();
}
