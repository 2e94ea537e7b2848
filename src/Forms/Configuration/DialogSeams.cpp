#include "Forms/Configuration/DialogSeams.h"

#include "Platform/Desktop/SoundEffectPlayer.h"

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
            return QFileDialog::getOpenFileName(owner, title, start, filter);
        };
    if (!seams.playSound)
        seams.playSound = [](const QString &path) {
            static SoundEffectPlayer player;
            player.playFile(path);
            return player.lastPlayStarted();
        };
    if (!seams.executablePath)
        seams.executablePath = [] { return QCoreApplication::applicationFilePath(); };
}
