#pragma once

#include "Platform/Stores/RegistryText.h"

#include <QByteArray>
#include <QString>

class RegistryStore;

// The program's settings key as a registry file, and back.
namespace RegistryFile {

// "REGEDIT4", then the block of the program's key and, depth first, of each
// subkey in the hive's order; a key without values still has its header line.
QByteArray exportProgramKey(const RegistryText::Hive &hive);

// Why the file cannot be imported: no "REGEDIT4" header, no key of the program,
// or a key outside the program's key (the first one is named). "" when it can.
QString importProblem(const RegistryText::Parsed &parsed);
// Replaces the program's key in the store by the file's content (nothing of the
// former key stays); the caller writes the store.
void replaceProgramKey(RegistryStore &store, const RegistryText::Parsed &parsed);

} // namespace RegistryFile
