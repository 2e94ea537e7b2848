#pragma once

#include <QString>
#include <QStringList>

class UiHooks;

// The main window's settings commands: export to a registry file, import of one
// by a restart, and the portable edition. Main thread; every outcome is shown
// in the program's message box.
namespace Importexport {

// Saves pending changes, then writes the program's settings key as a REGEDIT4
// file (an existing file is replaced).
void exportSettings(UiHooks &ui, const QString &filePath);
// Asks, then starts the program again with the arguments of
// restartArguments(); the new instance imports the file before it loads.
void importSettings(UiHooks &ui, const QString &filePath);
// The switch "/r" and the path as one argument of its own.
QStringList restartArguments(const QString &filePath);
// What the new instance does with "/r": the file replaces the program's
// settings key. False, after an error box, when the file cannot be read or
// holds anything but the program's own key.
bool importRegistryFile(UiHooks &ui, const QString &filePath);
// Checks the folder of the chosen file, asks what to do and starts the thread.
void createPortableEdition(UiHooks &ui, const QString &chosenPath);

} // namespace Importexport
