/*
 * Manages autostart entries, as desktop files for the current user or for all users. init() must
 * come first, since linkPath() needs the name and create() the target. create() writes the output
 * of desktopEntry(), and for all users it first has isSafeForAllUsers() check the target.
 * changeAllUsersEntry() runs these steps for the program itself.
 */
#include "Platform/ShellLinks.h"

#include "Platform/XdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

namespace {

QString &allUsersFolderOverride()
{
    static QString folder;
    return folder;
}

// Characters the Exec rules reserve: an argument holding one is quoted.
bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// Inside double quotes only these four still need a backslash.
bool escapedInQuotes(QChar c) { return c == u'"' || c == u'`' || c == u'$' || c == u'\\'; }

// The string escapes of a desktop file's values.
QString escapeString(const QString &text)
{
    QString escaped;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': escaped += QStringLiteral("\\\\"); break;
        case u'\n': escaped += QStringLiteral("\\n"); break;
        case u'\t': escaped += QStringLiteral("\\t"); break;
        case u'\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

bool belongsToRootAndIsClosed(const QString &path)
{
    struct stat info
    {};
    // lstat() looks at the entry itself and does not follow a link.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

void ShellLinks::init(const QString &linkName, const QString &linkTarget)
{
    name = linkName;
    target = linkTarget;
}

QString ShellLinks::linkPath(bool allUsers) const
{
    const QString folder = allUsers ? allUsersFolder() : XdgFolders::configHome() + QStringLiteral("/autostart");
    // An empty result tells the callers that no entry can be named; each of them then returns
    // false.
    if (folder.isEmpty() || name.isEmpty())
        return {};
    return folder + u'/' + name + QStringLiteral(".desktop");
}

bool ShellLinks::exists(bool allUsers) const
{
    const QString path = linkPath(allUsers);
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool ShellLinks::create(bool allUsers) const
{
    const QString path = linkPath(allUsers);
    if (path.isEmpty() || target.isEmpty())
        return false;
    if (allUsers && !isSafeForAllUsers(target))
        return false;
    // For every user the entry names the checked file itself, not a link to it.
    const QString program = allUsers ? QFileInfo(target).canonicalFilePath() : target;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the entry only in commit(), so a failed
    // write leaves the old entry as it was. commit() also reports an earlier write error.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    file.write(desktopEntry(name, program).toUtf8());
    return file.commit();
}

bool ShellLinks::remove(bool allUsers) const
{
    const QString path = linkPath(allUsers);
    if (path.isEmpty() || QFileInfo(path).isDir())
        return false;
    return QFile::remove(path);
}

QString ShellLinks::desktopEntry(const QString &linkName, const QString &linkTarget)
{
    const QString escapedName = escapeString(linkName);
    // The arg() with two values replaces both in one pass, so a "%2" inside the name is not filled
    // in.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Comment=%1\n"
                          "Exec=%2\n"
                          "Terminal=false\n")
        .arg(escapedName, execValue(linkTarget));
}

QString ShellLinks::execValue(const QString &program)
{
    // An empty program is quoted as well, otherwise the argument would vanish.
    bool quote = program.isEmpty();
    for (const QChar c : program)
        quote = quote || isReserved(c);
    QString argument;
    if (quote)
        argument += u'"';
    for (const QChar c : program) {
        if (quote && escapedInQuotes(c))
            argument += u'\\';
        // A single percent sign starts a field code in Exec, so a literal one is doubled.
        if (c == u'%')
            argument += u'%';
        argument += c;
    }
    if (quote)
        argument += u'"';
    // Two layers of escaping apply, the string escapes last: /opt/a$b becomes "/opt/a\$b" in
    // quotes and then "/opt/a\\$b" in the file.
    return escapeString(argument);
}

bool ShellLinks::isSafeForAllUsers(const QString &linkTarget)
{
    const QString real = QFileInfo(linkTarget).canonicalFilePath();
    if (real.isEmpty() || !QFileInfo(real).isFile())
        return false;
    // Every level counts, because write access to a folder is enough to replace what lies in it.
    // For /usr/bin/app the loop checks the file, /usr/bin, /usr and finally the root.
    QString path = real;
    while (true) {
        if (!belongsToRootAndIsClosed(path))
            return false;
        if (path == QStringLiteral("/"))
            return true;
        const qsizetype slash = path.lastIndexOf(u'/');
        // A slash at 0 means the parent is the root, which left(0) would turn into an empty path.
        path = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    }
}

QString ShellLinks::ownExecutable() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(); }

bool ShellLinks::changeAllUsersEntry(bool create)
{
    ShellLinks links;
    links.init(programLinkName, ownExecutable());
    return create ? links.create(true) : links.remove(true);
}

QString ShellLinks::allUsersFolder()
{
    // The override is a reference to one static string, so a folder set for testing affects every
    // ShellLinks object until it is set back to empty.
    const QString &folder = allUsersFolderOverride();
    return folder.isEmpty() ? QStringLiteral("/etc/xdg/autostart") : folder;
}

void ShellLinks::setAllUsersFolderForTesting(const QString &folder) { allUsersFolderOverride() = folder; }
