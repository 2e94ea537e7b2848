/*
 * Answers the executable's folder from a mutex-guarded override when one is set, otherwise from
 * Qt, which needs the QCoreApplication to exist by then; an empty override counts as none.
 */
#include "Platform/AppPaths.h"

#include <QCoreApplication>

#include <mutex>

namespace AppPaths {
namespace {

std::mutex overrideMutex;
QString executableFolderOverride;

} // namespace

QString executableFolder()
{
    {
        std::lock_guard guard(overrideMutex);
        if (!executableFolderOverride.isEmpty())
            return executableFolderOverride;
    }
    return QCoreApplication::applicationDirPath();
}

void setExecutableFolderForTesting(const QString &folder)
{
    std::lock_guard guard(overrideMutex);
    executableFolderOverride = folder;
}

} // namespace AppPaths
