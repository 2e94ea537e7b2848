/*
 * Answers where the desktop's base folders are by asking the test override first and the
 * environment second. A set override wins as a whole, so a field left empty in it is returned
 * empty instead of falling back to the environment. No answer is cached: without an override each
 * call reads its variable anew. The override is the only shared state, and the mutex guards it
 * alone.
 */
#include "Platform/XdgFolders.h"

#include <QDir>

#include <mutex>

namespace XdgFolders {
namespace {

std::mutex overrideMutex;
std::optional<Folders> testFolders;

// Returns a copy, so callers read their folders without the lock while setForTesting may already
// replace them.
std::optional<Folders> overridden()
{
    std::lock_guard guard(overrideMutex);
    return testFolders;
}

QString absoluteFromEnvironment(const char *name)
{
    // An unset variable reads as an empty string, which is no absolute path, so unset, empty and
    // relative values all end as an empty result.
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

QStringList absoluteListFromEnvironment(const char *name, const QStringList &fallback)
{
    QStringList folders;
    // Relative entries drop out one by one: "/a/:rel:/b" gives /a and /b, while "rel" alone gives
    // the fallback.
    for (const QString &entry : qEnvironmentVariable(name).split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(entry))
            folders.append(QDir::cleanPath(entry));
    return folders.isEmpty() ? fallback : folders;
}

QString homeRelative(const char *name, const QString &relative)
{
    const QString value = absoluteFromEnvironment(name);
    return value.isEmpty() ? QDir::homePath() + u'/' + relative : value;
}

} // namespace

QString configHome()
{
    if (const auto folders = overridden())
        return folders->configHome;
    return homeRelative("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QStringList configDirs()
{
    if (const auto folders = overridden())
        return folders->configDirs;
    return absoluteListFromEnvironment("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
}

QString dataHome()
{
    if (const auto folders = overridden())
        return folders->dataHome;
    return homeRelative("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QStringList dataDirs()
{
    if (const auto folders = overridden())
        return folders->dataDirs;
    return absoluteListFromEnvironment("XDG_DATA_DIRS",
                                       {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
}

QStringList currentDesktops()
{
    if (const auto folders = overridden())
        return folders->currentDesktops;
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(u':', Qt::SkipEmptyParts);
}

void setForTesting(std::optional<Folders> folders)
{
    std::lock_guard guard(overrideMutex);
    testFolders = std::move(folders);
}

} // namespace XdgFolders
