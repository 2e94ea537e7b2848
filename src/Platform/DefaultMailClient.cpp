/*
 * Finds the command that handles mailto: links by reading the desktop's configuration files
 * directly. command() goes through the mimeapps.list files in order of importance, takes the
 * desktop file ids listed for the type and looks each up in the applications folders. The first
 * one installed supplies the Exec line, which is unescaped before it is split into arguments.
 */
#include "Platform/DefaultMailClient.h"

#include "Platform/AnsiText.h"
#include "Platform/CommandLine.h"
#include "Platform/XdgFolders.h"

#include <QFile>
#include <QFileInfo>

namespace DefaultMailClient {
namespace {

const QString mailtoType = QStringLiteral("x-scheme-handler/mailto");

// mimeapps.list files from the most to the least important.
QStringList mimeappsFiles()
{
    QStringList folders{XdgFolders::configHome()};
    folders += XdgFolders::configDirs();
    folders.append(XdgFolders::dataHome() + QStringLiteral("/applications"));
    for (const QString &dir : XdgFolders::dataDirs())
        folders.append(dir + QStringLiteral("/applications"));

    QStringList files;
    const QStringList desktops = XdgFolders::currentDesktops();
    // The folder outweighs the desktop: within each folder the desktop-specific lists come before
    // the plain one, but both precede the next folder.
    for (const QString &folder : folders) {
        for (const QString &desktop : desktops)
            files.append(folder + u'/' + desktop + QStringLiteral("-mimeapps.list"));
        files.append(folder + QStringLiteral("/mimeapps.list"));
    }
    return files;
}

// Key-value lines of one group of a desktop-style file.
QString readKey(const QString &path, QStringView group, QStringView key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = AnsiText::decode(file.readAll()).split(u'\n');
    bool inGroup = false;
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == u'[' + group.toString() + u']';
            continue;
        }
        if (!inGroup || line.startsWith(u'#'))
            continue;
        // A line without a key before '=' is passed over. The first match wins, and a missing
        // file, group or key gives an empty string.
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && QStringView(line).first(equals).trimmed() == key)
            return line.sliced(equals + 1).trimmed();
    }
    return {};
}

QString installedDesktopFile(const QString &id)
{
    // An id with a slash could lead out of the applications folders, so it counts as not
    // installed.
    if (id.isEmpty() || id.contains(u'/') || !id.endsWith(QStringLiteral(".desktop")))
        return {};
    QStringList folders{XdgFolders::dataHome()};
    folders += XdgFolders::dataDirs();
    for (const QString &folder : folders) {
        const QString path = folder + QStringLiteral("/applications/") + id;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

} // namespace

QString unescapeValue(QStringView value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        switch (value[++i].unicode()) {
        case u's': text += u' '; break;
        case u'n': text += u'\n'; break;
        case u't': text += u'\t'; break;
        case u'r': text += u'\r'; break;
        case u'\\': text += u'\\'; break;
        // Both characters stay: \" remains \" for CommandLine::splitExec to interpret.
        default:
            text += u'\\';
            text += value[i];
            break; // left for the Exec quoting rules
        }
    }
    return text;
}

QStringList command()
{
    for (const QString &list : mimeappsFiles()) {
        const QString ids = readKey(list, u"Default Applications", mailtoType);
        for (const QString &id : ids.split(u';', Qt::SkipEmptyParts)) {
            const QString desktopFile = installedDesktopFile(id.trimmed());
            // An id may outlive its program: for "a.desktop;b.desktop" with only b installed, b is
            // used.
            if (desktopFile.isEmpty())
                continue;
            const auto arguments =
                CommandLine::splitExec(unescapeValue(readKey(desktopFile, u"Desktop Entry", u"Exec")));
            // The first installed file decides. If its Exec line is missing or cannot be split,
            // the result is empty and later entries are not tried.
            return arguments && !arguments->isEmpty() ? *arguments : QStringList();
        }
    }
    return {};
}

} // namespace DefaultMailClient
