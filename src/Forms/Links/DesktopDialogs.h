#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What the settings window and the account editor ask of the desktop: a file
// chooser, a sound played once, a URL opened, a program run elevated, the
// program's own path. SystemDialogs answers in the program; tests hand in a
// stand-in. Main thread only.
class DesktopDialogs
{
public:
    // An open-file dialog: the chosen path, empty when cancelled.
    virtual QString chooseFile(QWidget *owner, const QString &title, const QString &filter, const QString &start) = 0;
    // Plays a sound file; false when it cannot be played.
    virtual bool playSound(const QString &path) = 0;
    // Opens a URL the program itself chose.
    virtual void openUrl(const QString &url, const QString &errorText) = 0;
    // Runs the program elevated with its arguments and returns when it has
    // ended; false when it could not be started (the error text is shown then).
    virtual bool runElevated(const QString &program, const QStringList &arguments, const QString &errorText) = 0;
    // The program's own executable (the autostart entries' target).
    virtual QString executablePath() = 0;

protected:
    ~DesktopDialogs() = default;
};
