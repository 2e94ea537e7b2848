#pragma once

#include <QString>

// Folders the program works with. Tests point them at temporary folders.
namespace AppPaths {

// The folder of the executable (where velmorant.ini and cacert.pem live).
QString executableFolder();
void setExecutableFolderForTesting(const QString &folder); // empty restores the real one

} // namespace AppPaths
