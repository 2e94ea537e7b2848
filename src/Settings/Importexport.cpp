/*
 * Writes the program's settings to a registry file, reads them back in, and starts portable
 * editions, telling the user about the outcome through the interface passed in. An import spans
 * two runs of the program: importSettings only asks and starts the program again with the switch
 * and the path, and importRegistryFile does the replacing in the new instance. An export reads the
 * registry store and not the objects in memory, so pending changes have to be saved first. Errors
 * of the stores are caught here and end as message boxes.
 */
#include "Settings/Importexport.h"

#include "Accounts/Servers.h"
#include "Platform/AppPaths.h"
#include "Platform/FileCopy.h"
#include "Platform/Stores/RegistryStore.h"
#include "Platform/Stores/StoreFile.h"
#include "Settings/GlobalSettings.h"
#include "Settings/PortableEdition.h"
#include "Settings/RegistryFile.h"
#include "Settings/SettingsTexts.h"
#include "Settings/UiHooks.h"

#include <QCoreApplication>
#include <QFileInfo>

using SettingsTexts::_;

namespace Importexport {
namespace {

int ask(UiHooks &ui, const QString &text, unsigned buttons, int image)
{
    return ui.showMessage(text, buttons | MessageCodes::IconQuestion, image);
}

void showError(UiHooks &ui, const QString &text, int image)
{
    ui.showMessage(text, MessageCodes::Ok | MessageCodes::IconError, image);
}

void showInformation(UiHooks &ui, const QString &text, int image)
{
    ui.showMessage(text, MessageCodes::Ok | MessageCodes::IconInformation, image);
}

} // namespace

void exportSettings(UiHooks &ui, const QString &filePath)
{
    constexpr int image = MessageCodes::ImageExport;
    GlobalSettings *settings = GlobalSettings::instance;
    if (!settings)
        return;
    // Changes still held in memory would be missing from the exported file. If they cannot be
    // saved, the export ends here instead of writing an outdated state; unmodified settings skip
    // the save.
    if (settings->isModified() && !settings->save()) {
        QString text = _("Velmorant can't write it's own settings!");
        const QString reason = settings->getLastError();
        if (!reason.isEmpty())
            text += QStringLiteral("\n\n") + reason;
        showError(ui, text, image);
        return;
    }
    try {
        // The store is opened inside the try block so that a StoreError from reading it is
        // reported like one from writing the file.
        const RegistryStore registry;
        StoreFile::writeAtomically(filePath, RegistryFile::exportProgramKey(registry.contents()));
    } catch (const StoreError &error) {
        showError(ui, _("The settings could not be exported.") + QStringLiteral("\n\n") + error.message(), image);
        return;
    }
    showInformation(ui,
                    _("The settings were saved to '%s.'", filePath) + QStringLiteral("\n\n")
                        + _("To import the settings again, double click the file created when Velmorant "
                            "is not running, or use the corresponding import function."),
                    image);
}

// With "/home/a b/x.reg" the list is "/r" and "/home/a b/x.reg": two elements, the blank in the
// path splitting nothing.
QStringList restartArguments(const QString &filePath) { return {GlobalSettings::importSwitch.trimmed(), filePath}; }

void importSettings(UiHooks &ui, const QString &filePath)
{
    constexpr int image = MessageCodes::ImageImport;
    const QString program = QCoreApplication::applicationFilePath();
    // Without the program's own path there is nothing to start again, and the command ends without
    // a message.
    if (program.isEmpty())
        return;
    // Spares the user a restart for nothing. The file can still vanish before the new instance
    // runs, so importRegistryFile looks for itself again.
    if (!QFileInfo::exists(filePath)) {
        showError(ui, _("The selected registry file doesn't exist!"), image);
        return;
    }
    const QString question = _("Velmorant needs to be restarted for importing the registry file '%s'.", filePath)
                             + QStringLiteral("\n\n") + _("Do you really want to import this registry file?");
    // Only Cancel stops the import; every other answer goes on to the restart.
    if (ask(ui, question, MessageCodes::OkCancel, image) == MessageCodes::ResultCancel)
        return;
    ui.startProgram(program, restartArguments(filePath), _("cannot restart Velmorant for registry import."));
}

bool importRegistryFile(UiHooks &ui, const QString &filePath)
{
    // Stays empty as long as all goes well. Each failing step puts its text here, and the test at
    // the end decides on the box and the result.
    QString problem;
    try {
        const auto bytes = StoreFile::read(filePath);
        // An empty result stands for a missing file; other trouble with the file or the store
        // arrives as a StoreError in the handler below.
        if (!bytes) {
            problem = _("The selected registry file doesn't exist!");
        } else {
            const RegistryText::Parsed parsed = RegistryText::parse(*bytes);
            // The whole file is judged before the registry store is opened, so a rejected file
            // leaves the present settings untouched.
            problem = RegistryFile::importProblem(parsed);
            if (problem.isEmpty()) {
                RegistryStore registry;
                RegistryFile::replaceProgramKey(registry, parsed);
                registry.updateFile();
            }
        }
    } catch (const StoreError &error) {
        problem = error.message();
    }
    if (problem.isEmpty())
        return true;
    showError(ui, _("The settings could not be imported.") + QStringLiteral("\n\n") + problem,
              MessageCodes::ImageImport);
    return false;
}

void createPortableEdition(UiHooks &ui, const QString &chosenPath)
{
    constexpr int image = MessageCodes::ImagePortableEdition;
    // Keeps everything up to the last slash: "/media/usb/velmorant.ini" gives "/media/usb/".
    // Without a slash lastIndexOf gives -1, the folder becomes empty and the next test refuses it.
    const QString folder = chosenPath.first(chosenPath.lastIndexOf(u'/') + 1);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        showError(ui, _("'%s' must be a directory!", folder), image);
        return;
    }
    // The edition's files would be copied onto the running program's own.
    if (FileCopy::isSameFile(folder, AppPaths::executableFolder())) {
        showError(ui, _("The portable version cannot be stored in the folder of the running program '%s'.", folder),
                  image);
        return;
    }
    const QString iniPath = PortableEdition::joinPath(folder, QStringLiteral("velmorant.ini"));
    const bool iniExists = QFileInfo::exists(iniPath);
    const GlobalSettings *settings = GlobalSettings::instance;
    const bool hasAccounts = settings && settings->getServers()->count() > 0;
    // With accounts here and a configuration there, the user chooses: Yes replaces the
    // configuration, No keeps it and renews only the other files, and any other answer starts
    // nothing. The last argument of start is true when the configuration is to be kept.
    if (hasAccounts && iniExists) {
        const QString question =
            _("Do you want to overwrite the existing Velmorant configuration '%s' with the current "
              "settings?",
              iniPath)
            + QStringLiteral("\n\n") + _("Please press cancel to abort.");
        const int answer = ask(ui, question, MessageCodes::YesNoCancel, image);
        if (answer == MessageCodes::ResultYes)
            PortableEdition::start(ui, folder, false);
        else if (answer == MessageCodes::ResultNo)
            PortableEdition::start(ui, folder, true);
    } else if (iniExists) {
        // Without accounts the program has nothing worth putting in place of the existing
        // configuration, so the only choice is to keep it or to stop.
        if (ask(ui,
                _("Do you really want to update the portable version of Velmorant in the directory "
                  "'%s'? The existing configuration will be kept.",
                  folder),
                MessageCodes::OkCancel, image)
            == MessageCodes::ResultOk)
            PortableEdition::start(ui, folder, true);
    } else if (ask(ui,
                   _("Do you really want to create a portable version of Velmorant in the directory "
                     "'%s'?",
                     folder),
                   MessageCodes::OkCancel, image)
               == MessageCodes::ResultOk) {
        // Comes here with or without accounts: no configuration exists in the folder, so one has
        // to be written.
        PortableEdition::start(ui, folder, false);
    }
}

} // namespace Importexport
