/*
 * Keeps one shared set of replaceable functions for choosing files, playing sounds, opening URLs
 * and elevated runs. installDefaults gives each one that is still empty its desktop version, so
 * functions set beforehand survive and a second call changes nothing.
 */
#include "Forms/Configuration/DialogSeams.h"

#include "Forms/Sections.h"
#include "Services/ShellExecutor.h"
#include "Forms/Desktop/SoundEffectPlayer.h"

#include <QCoreApplication>
#include <QFileDialog>

DialogSeams &DialogSeams::instance()
{
    static DialogSeams seams;
    return seams;
}

void DialogSeams::installDefaults()
{
    DialogSeams &seams = instance();
    if (!seams.chooseFile)
        seams.chooseFile = [](QWidget *owner, const QString &title, const QString &filter, const QString &start) {
            // Qt takes the start path before the filter, the reverse of this function's own
            // parameters.
            return QFileDialog::getOpenFileName(owner, title, start, filter);
        };
    if (!seams.playSound)
        seams.playSound = [](const QString &path) {
            // Created at the first sound and kept until the program exits, so later sounds share
            // this player.
            static SoundEffectPlayer player;
            player.playFile(path);
            return player.lastPlayStarted();
        };
    if (!seams.openUrl)
        seams.openUrl = [](const QString &url, const QString &errorText) {
            ShellExecutor::open(Sections::ui(), url, errorText);
        };
    if (!seams.runElevated)
        // The desktop's authentication agent asks for the administrator's
        // password; the main thread keeps its events meanwhile.
        seams.runElevated = [](const QString &program, const QStringList &arguments, const QString &errorText) {
            return ShellExecutor::runAndWait(Sections::ui(), program, arguments, errorText, true);
        };
    if (!seams.executablePath)
        seams.executablePath = [] { return QCoreApplication::applicationFilePath(); };
}
