/*
 * Carries out the requests of DesktopDialogs with Qt's file dialog, a sound player and
 * ShellExecutor, passing the user interface given at construction to ShellExecutor.
 */
#include "Forms/Configuration/SystemDialogs.h"

#include "Services/ShellExecutor.h"
#include "Forms/Desktop/SoundEffectPlayer.h"
#include "Forms/ModalDialog.h"

#include <QCoreApplication>
#include <QFileDialog>

SystemDialogs::SystemDialogs(UiHooks &ui) : ui(ui) {}

// Defined here because the header only declares SoundEffectPlayer, and unique_ptr needs the
// complete type to delete it.
SystemDialogs::~SystemDialogs() = default;

QString SystemDialogs::chooseFile(QWidget *owner, const QString &title, const QString &filter, const QString &start)
{
    QFileDialog dialog(owner, title, start, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // An empty string stands for cancel; the list is tested too, since constFirst must not be
    // called on an empty one.
    if (ModalDialog::exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool SystemDialogs::playSound(const QString &path)
{
    if (!player)
        player = std::make_unique<SoundEffectPlayer>();
    player->playFile(path);
    return player->lastPlayStarted();
}

void SystemDialogs::openUrl(const QString &url, const QString &errorText) { ShellExecutor::open(ui, url, errorText); }

bool SystemDialogs::runElevated(const QString &program, const QStringList &arguments, const QString &errorText)
{
    // The desktop's authentication agent asks for the administrator's
    // password; the main thread keeps its events meanwhile.
    return ShellExecutor::runAndWait(ui, program, arguments, errorText, true);
}

QString SystemDialogs::executablePath() { return QCoreApplication::applicationFilePath(); }
