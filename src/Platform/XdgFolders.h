#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The XDG base folders, from the standard environment variables with their
// standard defaults (relative paths in the variables are ignored, as the base
// directory rules say). Tests set the folders directly.
namespace XdgFolders {

QString configHome();          // $XDG_CONFIG_HOME, else ~/.config
QStringList configDirs();      // $XDG_CONFIG_DIRS, else /etc/xdg
QString dataHome();            // $XDG_DATA_HOME, else ~/.local/share
QStringList dataDirs();        // $XDG_DATA_DIRS, else /usr/local/share and /usr/share
QStringList currentDesktops(); // $XDG_CURRENT_DESKTOP, lower case

struct Folders
{
    QString configHome;
    QStringList configDirs;
    QString dataHome;
    QStringList dataDirs;
    QStringList currentDesktops;
};
// Replaces what the environment says; nullopt goes back to the environment.
void setForTesting(std::optional<Folders> folders);

} // namespace XdgFolders
