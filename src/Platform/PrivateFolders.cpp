/*
 * Creates a private folder path from the top down: make() calls itself up to the nearest existing
 * folder, then creates each missing level on the way back.
 */
#include "Platform/PrivateFolders.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace PrivateFolders {

namespace {

bool isFolder(const QByteArray &name)
{
    struct stat info;
    return ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool make(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    const QByteArray name = QFile::encodeName(clean);
    if (isFolder(name))
        return true;
    const qsizetype slash = clean.lastIndexOf(u'/');
    // A slash at 0 leaves only the root as parent, and -1 a bare relative name; both end the
    // recursion.
    if (slash > 0 && !make(clean.left(slash)))
        return false;
    if (::mkdir(name.constData(), 0700) == 0)
        return ::chmod(name.constData(), 0700) == 0; // the umask may have taken bits away
    return errno == EEXIST && isFolder(name);        // made by another thread meanwhile
}

} // namespace PrivateFolders
