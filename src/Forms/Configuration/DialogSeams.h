#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// What the settings window and the account editor hand to the desktop: the
// program fills these with the real facilities (installDefaults), tests
// replace them.
struct DialogSeams
{
    // An open-file dialog: the chosen path, empty when cancelled.
    std::function<QString(QWidget *owner, const QString &title, const QString &filter, const QString &start)>
        chooseFile;
    // Plays a sound file; false when it cannot be played.
    std::function<bool(const QString &path)> playSound;
    // Opens a URL the program itself chose.
    std::function<void(const QString &url, const QString &errorText)> openUrl;
    // Runs the program elevated with its arguments and returns when it has
    // ended; false when it could not be started (the error text is shown then).
    std::function<bool(const QString &program, const QStringList &arguments, const QString &errorText)> runElevated;
    // The program's own executable (the autostart entries' target).
    std::function<QString()> executablePath;

    static DialogSeams &instance();
    // Fills every empty seam with the desktop's facility.
    static void installDefaults();
};
