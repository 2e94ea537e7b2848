#pragma once

#include <QString>

// The autostart entry of the program: an XDG autostart desktop entry in the
// current user's folder ($XDG_CONFIG_HOME/autostart) or in the folder read for
// every user (/etc/xdg/autostart). The entry starts exactly the target, with
// no arguments. A short-lived local object; every failure shows only in the
// boolean results.
class ShellLinks
{
public:
    // The link name of the program's own entries.
    static inline const QString programLinkName = QStringLiteral("Velmorant 2");

    void init(const QString &name, const QString &target);

    // The entry's file: the folder, "/", the name and ".desktop"; empty when
    // the folder is unknown.
    QString linkPath(bool allUsers) const;
    // A file (not a folder) of that name exists.
    bool exists(bool allUsers) const;
    // Writes (or overwrites) the entry. For all users only when the target may
    // be started for every user (isSafeForAllUsers).
    bool create(bool allUsers) const;
    bool remove(bool allUsers) const;

    // The file's text for the name and target.
    static QString desktopEntry(const QString &name, const QString &target);
    // The Exec value that starts exactly the program at the path: quoted and
    // escaped by the desktop-entry rules (a path with blanks, quotes, "%" or
    // backslashes included), with the string escapes of the file applied.
    static QString execValue(const QString &program);

    // An entry every user's login runs must not start a file one user can
    // change: the file and every folder above it (symbolic links resolved)
    // belong to root and are writable by nobody else.
    static bool isSafeForAllUsers(const QString &target);

    // The running program's own file (symbolic links resolved).
    static QString ownExecutable();
    // The work of the link switches in the elevated copy of the program:
    // creates or removes the program's entry for every user, nothing else.
    static bool changeAllUsersEntry(bool create);

    // The folder read for every user; tests point it at a temporary folder.
    static QString allUsersFolder();
    static void setAllUsersFolderForTesting(const QString &folder); // empty restores it

private:
    QString name;
    QString target;
};
